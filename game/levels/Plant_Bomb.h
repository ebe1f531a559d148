#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace iw::game {

// The drop zone over the hideout: flying in offers the drop button; the drop places the charge
// under the player, sets off fire and blast, shows the blast camera for 7 s and ends the level.
class Plant_Bomb : public Component {
public:
    using LevelComplete = Event<>;
    static inline LevelComplete LevelCompleteHandler;

    Ref<GameObject> drop_bomb;
    Ref<GameObject> object_to_drop;
    Ref<GameObject> fire;
    Ref<GameObject> camera_to_on;
    Ref<GameObject> camera_to_off;
    Ref<GameObject> explosion_particles;
    Ref<GameObject> player;
    bool packageDropped = false;

    void dropbomb();

protected:
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

private:
    Routine drop();
    bool dropping_ = false;
};

} // namespace iw::game

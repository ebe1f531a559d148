#pragma once
#include "game/levels/LevelModel.h"

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace iw::game {

// A zone that sets off a meteor shower while the player stands in it: one shower, then none
// for 10 seconds, then another if the player is still there.
class spwanMeteor : public Component {
public:
    static constexpr double kRearmSeconds = 10.0;

    Ref<GameObject> meteor; // template carrying a MeteorSwarm; kept inactive
    ScenePoint spawnPoint;
    bool isFiringMeteor = false;

    void onTriggerStay(Collider& other) override;

private:
    Routine rearm();
};

} // namespace iw::game

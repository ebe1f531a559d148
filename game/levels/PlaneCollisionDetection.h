#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace iw::game {

// Crash, water, help and landing reactions of a plane. Touching anything but a road blows it
// up (an explosion attached to it) and fails the level 3 seconds later; hanging inside any
// trigger but a parking spot for 2 seconds does the same, 2 seconds after. The sea fails the
// level at once (0.75 s); a parking spot lands it (complete animation, then the dialog); a help
// trigger shows the help panel for 5 seconds. Each reaction runs on its own, on game time.
class PlaneCollisionDetection : public Component {
public:
    static constexpr const char* kExplosion = "prefabs/explosion.json";

    Ref<GameObject> levelFailDialog;
    Ref<GameObject> levelCompleteDialog;
    Ref<GameObject> levelCompleteAnimation;
    float collisionTimer = 0.0f;

protected:
    void onCollisionEnter(const Collision& c) override;
    void onCollisionExit(const Collision&) override { collisionTimer = 0.0f; }
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider&) override { collisionTimer = 0.0f; }

private:
    void explode();
    void park(GameObject& spot);
    Routine showAfter(Ref<GameObject> target, float delay);
    Routine landing();
    Routine help(Ref<GameObject> panel);
};

} // namespace iw::game

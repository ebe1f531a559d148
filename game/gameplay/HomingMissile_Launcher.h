#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <vector>

namespace iw::game {

// A missile in flight. Its launch clip calls fireRocket (choose the nearest enemy, else the
// distraction object) and onCompletePart1 (a one-second move onto that choice); after launch it
// also steers after the "Target" object. The first thing it touches ends the flight: an
// explosion, and a report when that thing is an enemy.
class HomingMissile_Launcher : public Component {
public:
    static inline Event<GameObject*, HomingMissile_Launcher*> RocketFired;

    Ref<GameObject> closestTarget;
    Ref<GameObject> rocketLauncher;
    Ref<GameObject> explosion;
    Ref<GameObject> noTarget;
    Ref<GameObject> target;
    std::vector<Ref<GameObject>> enemiesInScene;
    Ref<GameObject> temp;
    float velocity = 0.0f;
    bool enemyFound = false;
    bool followTarget = true;
    float shakeStrength = 0.35f; // camera shake at the blast, fading with distance

    void start() override;
    void lateUpdate() override;
    void onCollisionEnter(const Collision& collision) override;
    void onTriggerEnter(Collider& other) override;

    void fireRocket();
    void onCompletePart1();
    void DestroyGameobject();

    // The nearest live entry of enemiesInScene to the launcher; ties keep the earlier one.
    GameObject* nearestEnemy();

private:
    void impact(GameObject* other);

    bool hasHit_ = false;
};

} // namespace iw::game

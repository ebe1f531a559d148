#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace iw::game {

// A gang rider on a bike: dropped in by a spawner, it lands on the road, rides at the player's
// body (robot, bike or flying bike, whichever is on screen), keeps about keepDistance away
// while weaving across the road, and shoots in bursts while in range. Shot down (its
// EnemyDamage dies), the bike topples and stays. Holds its fire, like every enemy, until play runs.
class GangRider : public Component {
public:
    float speed = 11.0f;        // m/s
    float turnSpeed = 140.0f;   // degrees per second
    float keepDistance = 22.0f; // metres from the target it rides at
    float weave = 5.0f;         // metres either side
    float weavePeriod = 4.0f;   // seconds
    float shootRange = 45.0f;
    float burstInterval = 2.4f;
    int burstShots = 3;
    float shotInterval = 0.2f;
    float damage = 1.0f;
    float hitChance = 0.3f;
    float groundHeight = 0.0f;
    float fallSpeed = 14.0f;

    // The body on screen it goes after; nullptr when none is live.
    static GameObject* liveTarget(Scene& scene);

protected:
    void start() override;
    void update() override;

private:
    void shoot(GameObject& target);

    float clock_ = 0.0f;
    float burstTimer_ = 1.0f;
    int shotsLeft_ = 0;
    float shotTimer_ = 0.0f;
    float yaw_ = 0.0f;
    float toppled_ = 0.0f;
};

} // namespace iw::game

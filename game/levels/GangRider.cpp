/*
 * Runs an enemy rider frame by frame: it sinks to the road, tips over once its EnemyDamage is
 * dead, and otherwise rides at a live target and fires in bursts. The heading lives in yaw_, which
 * start takes from the placed rotation and update writes back as the whole rotation. Position is
 * worked out in a local copy and stored once, on the dead path as on the live one.
 */
#include "game/levels/GangRider.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "kits/enemy/EnemyAI.h"
#include "kits/enemy/EnemyAttack.h"
#include "kits/enemy/EnemyCues.h"
#include "kits/enemy/EnemyDamage.h"

#include <cmath>

namespace iw::game {

using R = GangRider;
static const auto reg = registerComponent<GangRider>("GangRider", [](TypeBuilder<GangRider>& t) {
    t.field("speed", &R::speed)
        .field("turnSpeed", &R::turnSpeed)
        .field("keepDistance", &R::keepDistance)
        .field("weave", &R::weave)
        .field("weavePeriod", &R::weavePeriod)
        .field("shootRange", &R::shootRange)
        .field("burstInterval", &R::burstInterval)
        .field("burstShots", &R::burstShots)
        .field("shotInterval", &R::shotInterval)
        .field("damage", &R::damage)
        .field("hitChance", &R::hitChance)
        .field("groundHeight", &R::groundHeight)
        .field("fallSpeed", &R::fallSpeed);
});

// The tag order matters: an active Vehicle is taken before an active Player.
GameObject* GangRider::liveTarget(Scene& scene) {
    for (const char* tag : {"Vehicle", "Player"})
        for (GameObject* o : scene.findObjectsWithTag(tag))
            if (o->activeInHierarchy()) return o;
    return nullptr;
}

void GangRider::start() {
    const glm::vec3 f = transform().forward();
    yaw_ = glm::degrees(std::atan2(f.x, f.z));
}

void GangRider::update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    Transform& t = transform();
    glm::vec3 at = t.position();
    if (at.y > groundHeight) at.y = std::max(groundHeight, at.y - fallSpeed * dt);

    // Tested after the fall, so a rider shot in the air still comes down while it tips to 80
    // degrees, half a second at 160 degrees per second.
    auto* health = getComponent<kits::EnemyDamage>();
    if (health && health->isDead()) {
        toppled_ = std::min(80.0f, toppled_ + 160.0f * dt);
        t.setPosition(at);
        t.setEulerAngles({0.0f, yaw_, toppled_});
        return;
    }
    clock_ += dt;
    // While fire is held the target is null, so the rider neither rides, turns nor shoots, though
    // it still falls and clock_ runs on.
    GameObject* target = kits::EnemyAI::allHoldFire() ? nullptr : liveTarget(gameObject().scene());
    if (target) {
        const glm::vec3 goalBase = target->transform().position();
        glm::vec3 away = at - goalBase;
        away.y = 0.0f;
        // Normalizing a zero vector would give NaN; a rider right on its target backs off along +Z
        // instead.
        if (glm::length(away) < 1e-3f) away = glm::vec3(0, 0, 1);
        away = glm::normalize(away);
        const glm::vec3 side(away.z, 0.0f, -away.x);
        const float s = std::sin(clock_ * glm::two_pi<float>() / std::max(weavePeriod, 0.1f));
        // With the defaults the spot lies 22 m out and swings 5 m to one side when clock_ is 1 s,
        // 5 m to the other at 3 s.
        glm::vec3 goal = goalBase + away * keepDistance + side * (weave * s);
        goal.y = at.y;
        glm::vec3 to = goal - at;
        const float d = glm::length(to);
        // Rides to its spot; once there it faces the target to shoot.
        const glm::vec3 faceTo = d > 2.0f ? to : goalBase - at;
        const float wantYaw = glm::degrees(std::atan2(faceTo.x, faceTo.z));
        // Picks the short way round: from yaw -170 to 170 the gap is 340, plus 540 is 880, the
        // remainder is 160, and less 180 that turns it by -20.
        float diff = std::fmod(wantYaw - yaw_ + 540.0f, 360.0f) - 180.0f;
        const float maxTurn = turnSpeed * dt;
        yaw_ += std::clamp(diff, -maxTurn, maxTurn);
        if (d > 0.5f) at += to / d * std::min(d, speed * dt);

        glm::vec3 toTarget = goalBase - at;
        toTarget.y = 0.0f;
        if (glm::length(toTarget) <= shootRange) {
            // Runs only in range, so the first burst takes one second in range. Adding the
            // interval carries any overshoot into the next wait, and the zeroed shotTimer_ lets
            // the first shot go in this same frame.
            burstTimer_ -= dt;
            if (burstTimer_ <= 0.0f) {
                burstTimer_ += burstInterval;
                shotsLeft_ = burstShots;
                shotTimer_ = 0.0f;
            }
            if (shotsLeft_ > 0) {
                shotTimer_ -= dt;
                if (shotTimer_ <= 0.0f) {
                    shotTimer_ += shotInterval;
                    --shotsLeft_;
                    shoot(*target);
                }
            }
        }
    }
    t.setPosition(at);
    t.setEulerAngles({0.0f, yaw_, 0.0f});
}

// The gun's own cue and tracer; a vehicle is not "Player", so its hits are counted here.
void GangRider::shoot(GameObject& target) {
    const glm::vec3 aim = target.transform().position() + glm::vec3(0.0f, 1.3f, 0.0f);
    if (auto* gun = getComponent<kits::EnemyAttack>()) {
        const bool reported = gun->Shoot(aim);
        // Leaving here keeps the roll below from adding a second hit. Without an EnemyAttack the
        // roll applies to a Player target too.
        if (reported || kits::taggedInParents(&target, "Player")) return;
    }
    if (Random::value() < hitChance) kits::EnemyAttack::ConsumePlayerHealth.raise(damage);
}

} // namespace iw::game

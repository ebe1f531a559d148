/*
 * Spawns bullets and rockets from prefabs, each weapon with its own cool-down time and muzzle
 * index. Both fire methods check the clock, call spawn, and only on success set the next allowed
 * time and raise their counter. spawn picks the muzzle and fills in the Projectile; fireRocket
 * then adds the target found by lockedTarget. LaunchWeapon merely picks between the two by
 * currentWeapon.
 */
#include "kits/flight/WeaponController.h"
#include "kits/flight/Projectile.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/SceneError.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Rigidbody.h"

#include <cmath>

namespace iw::kits {

static const auto reg = registerComponent<WeaponController>("WeaponController", [](TypeBuilder<WeaponController>& t) {
    using W = WeaponController;
    t.field("bulletPrefab", &W::bulletPrefab)
        .field("rocketPrefab", &W::rocketPrefab)
        .field("bulletMuzzles", &W::bulletMuzzles)
        .field("rocketMuzzles", &W::rocketMuzzles)
        .field("bulletInterval", &W::bulletInterval)
        .field("rocketInterval", &W::rocketInterval)
        .field("bulletDamage", &W::bulletDamage)
        .field("rocketDamage", &W::rocketDamage)
        .field("bulletSpeed", &W::bulletSpeed)
        .field("rocketSpeed", &W::rocketSpeed)
        .field("rocketHoming", &W::rocketHoming)
        .field("targetTag", &W::targetTag)
        .field("lockRange", &W::lockRange)
        .field("lockAngle", &W::lockAngle)
        .field("currentWeapon", &W::currentWeapon)
        .field("bulletsFired", &W::bulletsFired)
        .field("rocketsFired", &W::rocketsFired)
        .op("FireBullet", &W::FireBullet)
        .op("FireRocket", &W::FireRocket)
        .op("LaunchWeapon", &W::LaunchWeapon)
        .op("SwitchWeapon", &W::SwitchWeapon);
});

bool WeaponController::fireBullet() {
    if (Time::time() < nextBullet_) return false;
    GameObject* shot = spawn(bulletPrefab, bulletMuzzles, bulletMuzzle_, bulletDamage, bulletSpeed);
    // A failed spawn leaves the cool-down and the counter alone, so the next call may try again at
    // once.
    if (!shot) return false;
    nextBullet_ = Time::time() + bulletInterval;
    ++bulletsFired;
    return true;
}

bool WeaponController::fireRocket() {
    if (Time::time() < nextRocket_) return false;
    GameObject* shot = spawn(rocketPrefab, rocketMuzzles, rocketMuzzle_, rocketDamage, rocketSpeed);
    if (!shot) return false;
    if (auto* p = shot->getComponent<Projectile>()) {
        // The target is chosen once, at launch. With none in the cone it is null, and the rocket
        // flies straight whatever its homing rate.
        p->target = lockedTarget();
        p->homing = rocketHoming;
    }
    nextRocket_ = Time::time() + rocketInterval;
    ++rocketsFired;
    return true;
}

void WeaponController::LaunchWeapon() {
    // Any stored value other than Rocket fires bullets.
    if (currentWeapon == Rocket) fireRocket();
    else fireBullet();
}

GameObject* WeaponController::lockedTarget() const {
    const glm::vec3 at = transform().position();
    const glm::vec3 nose = transform().forward();
    // Comparing cosines spares an acos per candidate: a limit of 35 degrees gives about 0.819, so
    // an object 30 degrees off the nose (0.866) passes and one 40 degrees off (0.766) does not.
    const float minDot = std::cos(glm::radians(lockAngle));
    GameObject* best = nullptr;
    // Starts at the lock range and shrinks to each accepted distance, so one comparison enforces
    // both the range and the nearest choice.
    float bestDistance = lockRange;
    for (GameObject* o : GameObject::findGameObjectsWithTag(targetTag)) {
        const glm::vec3 to = o->transform().position() - at;
        const float d = glm::length(to);
        // The near-zero test must come first: it guards the division by d, and it skips an object
        // at this very position.
        if (d < 1e-3f || d > bestDistance || glm::dot(to / d, nose) < minDot) continue;
        best = o;
        bestDistance = d;
    }
    return best;
}

GameObject* WeaponController::spawn(const std::string& prefab, std::vector<Ref<GameObject>>& muzzles, size_t& next,
                                    float damage, float speed) {
    Transform* from = &transform();
    if (!muzzles.empty()) {
        // Wrapped before use, so the index stays valid even if the list was shortened since the
        // last shot: with three muzzles, 3 becomes 0.
        next %= muzzles.size();
        // An empty muzzle entry fires from this object's own transform and still uses up its turn.
        if (GameObject* m = muzzles[next].get()) from = &m->transform();
        ++next;
    }
    GameObject* shot = nullptr;
    try {
        shot = SceneLoader::instantiatePrefab(gameObject().scene(), prefab, from->position(), from->rotation());
    } catch (const SceneError& e) {
        log::error("{}: cannot fire: {}", gameObject().path(), e.what());
        return nullptr;
    }
    if (auto* p = shot->getComponent<Projectile>()) {
        p->owner = &gameObject();
        p->damage = damage;
        p->speed = speed;
        // Read from the body on this same object. Without one, or with a kinematic one, the
        // prefab's own inheritedVelocity stands.
        if (auto* rb = getComponent<Rigidbody>(); rb && !rb->isKinematic) p->inheritedVelocity = rb->velocity();
    }
    return shot;
}

} // namespace iw::kits

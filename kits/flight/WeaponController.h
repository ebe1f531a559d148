#pragma once
#include "engine/core/Component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace iw::kits {

// Guns and rockets of an aircraft. Each call fires one shot of that weapon, if its cool-down
// has run out, from the next of its muzzles (the object itself when none are set): a
// Projectile prefab placed at the muzzle, pointing along it, owned by this object and given the
// weapon's damage and speed and the aircraft's own velocity. Rockets home on the nearest active
// object tagged `targetTag` within `lockRange` and `lockAngle` of the nose.
class WeaponController : public Component {
public:
    enum Weapon : int32_t { Bullet = 0, Rocket = 1 };

    std::string bulletPrefab = "prefabs/jet_bullet.json";
    std::string rocketPrefab = "prefabs/jet_rocket.json";
    std::vector<Ref<GameObject>> bulletMuzzles;
    std::vector<Ref<GameObject>> rocketMuzzles;
    float bulletInterval = 0.1f;
    float rocketInterval = 0.8f;
    float bulletDamage = 10.0f;
    float rocketDamage = 60.0f;
    float bulletSpeed = 260.0f;
    float rocketSpeed = 110.0f;
    float rocketHoming = 200.0f; // degrees per second: tight enough for a target 40 m off the nose
    std::string targetTag = "Enemy";
    float lockRange = 600.0f;
    float lockAngle = 35.0f;
    int32_t currentWeapon = Bullet;
    int32_t bulletsFired = 0;
    int32_t rocketsFired = 0;

    // One shot each; false while that weapon cools down or cannot spawn its shot.
    bool fireBullet();
    bool fireRocket();
    void FireBullet() { fireBullet(); }
    void FireRocket() { fireRocket(); }
    // Fires the current weapon.
    void LaunchWeapon();
    void SwitchWeapon() { currentWeapon = currentWeapon == Bullet ? Rocket : Bullet; }
    // The object a rocket fired now would home on.
    GameObject* lockedTarget() const;

private:
    GameObject* spawn(const std::string& prefab, std::vector<Ref<GameObject>>& muzzles, size_t& next, float damage,
                      float speed);

    double nextBullet_ = -1.0;
    double nextRocket_ = -1.0;
    size_t bulletMuzzle_ = 0;
    size_t rocketMuzzle_ = 0;
};

} // namespace iw::kits

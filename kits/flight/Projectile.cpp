/*
 * Moves a shot by a swept ray each frame and turns its first foreign hit into damage. update ages
 * the shot, steers it, then casts along the coming step; a hit goes to explode, otherwise the
 * position advances. explode damages the struck intake first, then others in the blast, spawns the
 * effect and asks the scene to remove the object. hit_ ends all further updates, and ownedBy
 * filters both the sweep and the blast.
 */
#include "kits/flight/Projectile.h"
#include "kits/flight/DamageIntake.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/SceneError.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace iw::kits {

static const auto reg = registerComponent<Projectile>("Projectile", [](TypeBuilder<Projectile>& t) {
    t.field("speed", &Projectile::speed)
        .field("damage", &Projectile::damage)
        .field("lifetime", &Projectile::lifetime)
        .field("blastRadius", &Projectile::blastRadius)
        .field("homing", &Projectile::homing)
        .field("target", &Projectile::target)
        .field("owner", &Projectile::owner)
        .field("inheritedVelocity", &Projectile::inheritedVelocity)
        .field("impactEffect", &Projectile::impactEffect);
});

void Projectile::start() { age_ = 0.0f; }

bool Projectile::ownedBy(GameObject& o) const {
    GameObject* own = owner.get();
    if (!own) return false;
    // Climbs from the object to the root, so a collider on any child of the owner counts as the
    // owner's. Without an owner nothing is filtered.
    for (Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == own) return true;
    return false;
}

void Projectile::update() {
    if (hit_) return;
    const float dt = Time::deltaTime();
    age_ += dt;
    if (age_ >= lifetime) {
        gameObject().scene().destroy(&gameObject());
        return;
    }
    Transform& tf = transform();
    if (GameObject* t = target.get(); t && homing > 0.0f && t->activeInHierarchy()) {
        // Aim at the body, not its origin, which for a vehicle sits on the ground under it.
        const Collider* body = t->getComponent<Collider>();
        const glm::vec3 aim = body && body->inWorld() ? body->bounds().center() : t->transform().position();
        const glm::vec3 to = aim - tf.position();
        if (glm::length(to) > 1e-3f) {
            const glm::vec3 f = tf.forward();
            const glm::vec3 want = glm::normalize(to);
            // Rounding can push the dot product of two unit vectors just past 1, where acos
            // returns NaN; hence the clamp.
            const float angle = std::acos(std::clamp(glm::dot(f, want), -1.0f, 1.0f));
            const float step = glm::radians(homing) * dt;
            // Blends by the share of the angle this frame may cover: at 200 degrees per second and
            // 0.02 s the step is 4 degrees, so a target 40 degrees off gets weight 0.1. An angle
            // within the step takes the wanted direction whole, which also keeps zero out of the
            // division.
            const glm::vec3 dir = angle <= step ? want : glm::normalize(glm::mix(f, want, step / angle));
            tf.setRotation(glm::quatLookAtLH(dir, glm::vec3(0, 1, 0)));
        }
    }
    const glm::vec3 from = tf.position();
    const glm::vec3 move = tf.forward() * speed * dt + inheritedVelocity * dt;
    const float length = glm::length(move);
    // Without movement there is no direction to cast along, and the division below would be by
    // zero.
    if (length < 1e-6f) return;
    for (const RaycastHit& h : Physics::raycastAll(from, move / length, length)) {
        GameObject* struck = h.gameObject();
        if (!struck || ownedBy(*struck)) continue;
        explode(h.point, struck);
        return;
    }
    tf.setPosition(from + move);
}

void Projectile::explode(const glm::vec3& point, GameObject* struck) {
    // Set before any damage is dealt, so code reached through ApplyDamage already reads hasHit as
    // true.
    hit_ = true;
    transform().setPosition(point);
    GameObject* killer = owner.get();
    DamageIntake* direct = struck ? DamageIntake::of(*struck) : nullptr;
    if (direct) direct->ApplyDamage(damage, killer);
    if (blastRadius > 0.0f) {
        // Seeded with the direct hit so the blast does not damage it again. The list also stops an
        // intake found through several colliders from being hurt once for each; a null seed is
        // harmless because null intakes are skipped first.
        std::vector<DamageIntake*> done{direct};
        for (Collider* c : Physics::overlapSphere(point, blastRadius)) {
            GameObject& o = c->gameObject();
            if (ownedBy(o)) continue;
            DamageIntake* d = DamageIntake::of(o);
            if (!d || std::find(done.begin(), done.end(), d) != done.end()) continue;
            done.push_back(d);
            // Linear falloff with a floor of a quarter: with damage 60 and radius 10, an intake 4
            // away takes 36 and one 9 away takes 15. Distance runs to the intake's origin, which
            // can lie outside the radius although its collider reaches in, so the ratio is capped
            // at 1.
            const float falloff = 1.0f - std::min(glm::length(d->transform().position() - point) / blastRadius, 1.0f);
            d->ApplyDamage(damage * std::max(falloff, 0.25f), killer);
        }
    }
    if (!impactEffect.empty()) {
        try {
            SceneLoader::instantiatePrefab(gameObject().scene(), impactEffect, point, glm::quat(1, 0, 0, 0));
        } catch (const SceneError& e) {
            log::error("{}: impact effect: {}", gameObject().path(), e.what());
        }
    }
    gameObject().scene().destroy(&gameObject());
}

} // namespace iw::kits

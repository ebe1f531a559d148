/*
 * Resolves one enemy shot at a time. Shoot rolls the hit chance, bends the aim on a miss, plays
 * the cue and tracer along the resulting line, and lets a raycast decide what was struck. Damage
 * leaves through the static ConsumePlayerHealth event, so the gun needs no reference to whatever
 * keeps the player's health.
 */
#include "kits/enemy/EnemyAttack.h"
#include "kits/enemy/EnemyCues.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"

#include <cmath>

namespace iw::kits {

static const auto reg = registerComponent<EnemyAttack>("EnemyAttack", [](TypeBuilder<EnemyAttack>& t) {
    t.field("muzzle", &EnemyAttack::muzzle)
        .field("tracer", &EnemyAttack::tracer)
        .field("tracerParticles", &EnemyAttack::tracerParticles)
        .field("damage", &EnemyAttack::damage)
        .field("range", &EnemyAttack::range)
        .field("hitChance", &EnemyAttack::hitChance)
        .field("missSpread", &EnemyAttack::missSpread)
        .field("soundManager", &EnemyAttack::soundManager);
});

glm::vec3 EnemyAttack::muzzlePosition() const {
    GameObject* m = muzzle.get();
    return m ? m->transform().position() : transform().position();
}

bool EnemyAttack::Shoot(glm::vec3 aimPoint) {
    const glm::vec3 from = muzzlePosition();
    glm::vec3 to = aimPoint;
    const glm::vec3 line = aimPoint - from;
    // The roll only decides whether the aim is bent; the raycast has the last word, so a straight
    // shot can still stop at a wall. With hitChance 0.35 about 65 of 100 shots are bent.
    if (Random::value() > hitChance && glm::length(line) > 1e-4f) {
        // Off the line by 0.6 to 1 times missSpread, all round it: a miss passes beside the target.
        const glm::vec3 along = glm::normalize(line);
        glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), along);
        // An aim straight up or down is parallel to the Y axis and gives a zero cross product, so
        // X stands in.
        side = glm::length(side) > 1e-4f ? glm::normalize(side) : glm::vec3(1, 0, 0);
        const glm::vec3 up = glm::cross(along, side);
        const float angle = Random::range(0.0f, 6.2831853f);
        const float reach = Random::range(0.6f, 1.0f) * missSpread;
        to += (side * std::cos(angle) + up * std::sin(angle)) * reach;
    }
    glm::vec3 dir = to - from;
    const float length = glm::length(dir);
    // An aim point on the muzzle gives no direction, so the shot ends before any cue or tracer.
    if (length < 1e-4f) return false;
    dir /= length;

    sendCue(soundManager, "PlayEnemyFireSoundAt", from);
    if (ParticleSystem* p = tracer.get()) {
        p->transform().lookAt(from + dir);
        p->emit(tracerParticles);
    }
    RaycastHit hit;
    if (!Physics::raycast(from, dir, range, hit)) return false;
    if (!taggedInParents(hit.gameObject(), "Player")) return false;
    ConsumePlayerHealth.raise(damage);
    return true;
}

} // namespace iw::kits

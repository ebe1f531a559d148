#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <glm/glm.hpp>

namespace iw {
class Rigidbody;
}

namespace iw::kits {

// An enemy's hit points. Taking the last of them kills it once: the enemy loses its "Enemy" tag
// (so guns and missiles stop treating it as a target), the kill is reported and the blast cue
// plays; a body that falls as a ragdoll also plays the die cue.
class EnemyDamage : public Component {
public:
    static inline Event<> EnemyKilled;

    float health = 100.0f;
    bool ragdoll = true;
    Ref<GameObject> soundManager; // cue receiver; the scene's "SoundManager" when empty
    Ref<GameObject> deathEffect;  // created where the enemy dies and removed 3 s later
    Binding onDamaged;            // every hit that takes hit points (a flash, a flinch)
    Binding onDied;               // once, as it dies (a wreck's soot and smoke)

    void ApplyDamage(float damage, glm::vec3 direction, glm::vec3 position, Transform* attacker, bool fromPlayer,
                     bool explosion, Rigidbody* hitBody, glm::vec3 force);
    // Scene bindings and scripts: the game's own hit with no direction, force or body.
    void TakeDamage(float damage);

    bool isDead() const { return dead_; }
    // Who dealt the last hit and whether it was the player's: the AI turns to face it.
    Transform* lastAttacker() const;
    bool lastHitFromPlayer() const { return lastFromPlayer_; }

private:
    void die();

    bool dead_ = false;
    bool lastFromPlayer_ = false;
    Ref<GameObject> lastAttacker_;
};

} // namespace iw::kits

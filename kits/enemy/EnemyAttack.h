#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <glm/glm.hpp>

namespace iw {
class ParticleSystem;
}

namespace iw::kits {

// An enemy's gun. Every shot plays the enemy fire cue and a tracer burst; a shot whose line
// reaches something of the player ("Player", or a child of it) reports its damage.
class EnemyAttack : public Component {
public:
    static inline Event<float> ConsumePlayerHealth;

    Ref<GameObject> muzzle;          // where shots leave; this object when empty
    Ref<ParticleSystem> tracer;      // turned along the shot and burst once per shot
    int tracerParticles = 3;
    float damage = 2.0f;
    float range = 60.0f;
    float hitChance = 0.35f;         // the rest go wide by missSpread metres at the target
    float missSpread = 2.5f;
    Ref<GameObject> soundManager;    // cue receiver; the scene's "SoundManager" when empty

    // One shot at a world point; true when it hit the player.
    bool Shoot(glm::vec3 aimPoint);

    glm::vec3 muzzlePosition() const;
};

} // namespace iw::kits

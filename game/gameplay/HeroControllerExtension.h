#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <vector>

namespace iw {
class AudioSource;
}

namespace iw::kits {
class HeroCtrl;
}

namespace iw::game {

// The robot's own layer on its locomotion: health and hits, the fly effects, and the moments
// the clips mark (the person held, the landing impact), passed on as class-wide events.
// Health is reported as a fraction of full health; the HUD decides from it what a hit means.
class HeroControllerExtension : public Component {
public:
    using NormalizedHealth = Event<float>;
    using PickedUpPerson = Event<>;
    using LandingEffect = Event<>;

    static inline NormalizedHealth NormalizedHealthLeft;
    static inline PickedUpPerson HasPickedUpPerson;
    static inline LandingEffect OnLandingEffect;

    float healthLeft = 100.0f;  // 0..totalHealth
    float totalHealth = 100.0f; // above 0
    Ref<GameObject> miniGun;
    Ref<GameObject> miniGun2;
    Ref<GameObject> rocketLauncher;
    std::vector<Ref<GameObject>> flyParticles;
    Ref<AudioSource> metalSound;

    // Hits count until the attempt has ended either way; health stays within 0..totalHealth.
    void ApplyDamage(float damage);
    void AddHealth(float amount);

    // Clip events and kit hooks.
    void pickupAnimHandler();
    void HasPickedUp();
    void HandleLandingEffect();
    void SetFlyParticles(bool value);

    float normalizedHealth() const { return healthLeft / totalHealth; }

private:
    kits::HeroCtrl* controller() const;
};

} // namespace iw::game

/*
 * Keeps the robot's health and forwards hits, heals and clip moments to listeners. Both health
 * paths clamp first and raise the new fraction afterwards, so a listener gets the settled value.
 * The events are static, so a listener hears them without holding this component. The locomotion
 * kit and the hit flash are looked up on each call and may be absent.
 */
#include "game/gameplay/HeroControllerExtension.h"
#include "game/core/GameConstants.h"
#include "game/ui/SoundManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "kits/effects/HitFlash.h"
#include "kits/locomotion/HeroCtrl.h"

#include <algorithm>

namespace iw::game {

using X = HeroControllerExtension;

static const auto reg = registerComponent<X>("HeroControllerExtension", [](TypeBuilder<X>& t) {
    t.field("healthLeft", &X::healthLeft)
        .field("totalHealth", &X::totalHealth)
        .field("miniGun", &X::miniGun)
        .field("miniGun2", &X::miniGun2)
        .field("rocketLauncher", &X::rocketLauncher)
        .field("flyParticles", &X::flyParticles)
        .field("metalSound", &X::metalSound);
    t.op("ApplyDamage", &X::ApplyDamage)
        .op("AddHealth", &X::AddHealth)
        .op("pickupAnimHandler", &X::pickupAnimHandler)
        .op("HasPickedUp", &X::HasPickedUp)
        .op("HandleLandingEffect", &X::HandleLandingEffect)
        .op("SetFlyParticles", &X::SetFlyParticles);
});

kits::HeroCtrl* X::controller() const { return getComponent<kits::HeroCtrl>(); }

void X::ApplyDamage(float damage) {
    // Once the attempt is decided the robot is frozen as it was.
    if (GameConstants::levelFailed || GameConstants::levelComplete) return;
    // With 20 left, a hit of 30 stops at 0 and raises 0.0; a further hit raises 0.0 again, so
    // listeners must bear repeats.
    healthLeft = std::max(healthLeft - damage, 0.0f);
    NormalizedHealthLeft.raise(normalizedHealth());
    if (auto* flash = getComponent<kits::HitFlash>()) flash->Flash();
    // metalSound is the fallback, played only when there is no SoundManager.
    if (SoundManager* sound = SoundManager::instance()) sound->PlayHitSound(transform().position());
    else if (AudioSource* s = metalSound.get()) s->play();
}

void X::AddHealth(float amount) {
    // At 95 of 100, adding 10 gives 100 and raises 1.0. Only the top is clamped here.
    healthLeft = std::min(healthLeft + amount, totalHealth);
    NormalizedHealthLeft.raise(normalizedHealth());
}

void X::pickupAnimHandler() {
    if (kits::HeroCtrl* c = controller()) {
        c->SetPickUpAnimValue(false);
        c->ChangeAnimator();
    }
}

void X::HasPickedUp() { HasPickedUpPerson.raise(); }
void X::HandleLandingEffect() { OnLandingEffect.raise(); }

void X::SetFlyParticles(bool value) {
    // Empty entries are skipped.
    for (Ref<GameObject>& o : flyParticles)
        if (GameObject* g = o.get()) g->setActive(value);
}

} // namespace iw::game

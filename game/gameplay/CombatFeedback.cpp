/*
 * Turns kill and rocket events into camera shake and a short dip of the global time scale. Both
 * handlers go through heavyHit, which may start the hitStop coroutine. stopping_ marks a dip as
 * this component's own, and endHitStop clears it whether the wait runs out or the component is
 * disabled first.
 */
#include "game/gameplay/CombatFeedback.h"
#include "game/gameplay/HomingMissile_Launcher.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "kits/camera_shake/CameraShake.h"
#include "kits/enemy/EnemyDamage.h"

namespace iw::game {

static const auto reg = registerComponent<CombatFeedback>("CombatFeedback", [](TypeBuilder<CombatFeedback>& t) {
    t.field("cameras", &CombatFeedback::cameras)
        .field("hitStopScale", &CombatFeedback::hitStopScale)
        .field("killStopSeconds", &CombatFeedback::killStopSeconds)
        .field("rocketStopSeconds", &CombatFeedback::rocketStopSeconds)
        .field("killShake", &CombatFeedback::killShake)
        .field("rocketShake", &CombatFeedback::rocketShake)
        .field("shakeSeconds", &CombatFeedback::shakeSeconds);
});

void CombatFeedback::onEnable() {
    kits::EnemyDamage::EnemyKilled.subscribe(this, &CombatFeedback::EnemyKilled);
    HomingMissile_Launcher::RocketFired.subscribe(this, &CombatFeedback::RocketFired);
}

void CombatFeedback::onDisable() {
    kits::EnemyDamage::EnemyKilled.unsubscribe(this, &CombatFeedback::EnemyKilled);
    HomingMissile_Launcher::RocketFired.unsubscribe(this, &CombatFeedback::RocketFired);
    // Ends a dip under way at once instead of leaving its end to the coroutine.
    endHitStop();
}

void CombatFeedback::EnemyKilled() { heavyHit(killStopSeconds, killShake); }

void CombatFeedback::RocketFired(GameObject*, HomingMissile_Launcher*) { heavyHit(rocketStopSeconds, rocketShake); }

void CombatFeedback::heavyHit(float stopSeconds, float shake) {
    for (const Ref<CameraShake>& c : cameras)
        if (CameraShake* s = c.get(); s && s->gameObject().activeInHierarchy()) s->shake(shake, shakeSeconds);
    // The shake above has already happened, so a hit during a dip still shakes the camera but does
    // not lengthen the stop.
    if (stopping_ || Time::timeScale() != 1.0f || stopSeconds <= 0.0f) return;
    Time::setTimeScale(hitStopScale);
    stopping_ = true;
    stop_ = startCoroutine(hitStop(stopSeconds));
}

Routine CombatFeedback::hitStop(float seconds) {
    // Must be real time: at a scale of 0.05, a scaled wait of 0.05 s would last a full second.
    co_await WaitForSecondsRealtime(seconds);
    // A full-screen advert holding time at 0 hands back the scale it found (ours) when it
    // closes: wait for that, or the game would stay in slow motion.
    while (Time::timeScale() == 0.0f) co_await NextFrame();
    endHitStop();
}

void CombatFeedback::endHitStop() {
    // Makes a second call harmless, since both onDisable and the coroutine can get here.
    if (!stopping_) return;
    stopping_ = false;
    // Someone else changed it meanwhile (the pause, an advert, the level's end): theirs stands.
    if (Time::timeScale() == hitStopScale) Time::setTimeScale(1.0f);
}

} // namespace iw::game

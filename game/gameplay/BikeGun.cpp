/*
 * Gives a vehicle body a held machine gun and a single rocket, both of which choose their victim
 * through targetAhead. Fire records whether the trigger is held; update then turns frame time into
 * whole shots, and shoot damages the target at once, with no bullet in flight. Rocket locks
 * itself, schedules Rearm and starts the fly coroutine, which chases the target and deals the
 * damage on arrival. Both weapons hit through the target's EnemyDamage, so a tagged enemy without
 * one is passed over.
 */
#include "game/gameplay/BikeGun.h"
#include "game/ui/SoundManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "kits/enemy/EnemyDamage.h"

#include <cmath>

namespace iw::game {

using B = BikeGun;
static const auto reg = registerComponent<BikeGun>("BikeGun", [](TypeBuilder<BikeGun>& t) {
    t.field("range", &B::range)
        .field("aimCone", &B::aimCone)
        .field("shotInterval", &B::shotInterval)
        .field("damageMin", &B::damageMin)
        .field("damageMax", &B::damageMax)
        .field("rocketRange", &B::rocketRange)
        .field("rocketCone", &B::rocketCone)
        .field("rocketSpeed", &B::rocketSpeed)
        .field("rocketDamage", &B::rocketDamage)
        .field("rearmSeconds", &B::rearmSeconds)
        .field("rocketTemplate", &B::rocketTemplate)
        .field("rocketButton", &B::rocketButton);
    t.field("tracer", &B::tracer).field("blastEffect", &B::blastEffect).field("muzzleFlashes", &B::muzzleFlashes).field("flashSeconds", &B::flashSeconds);
    // Rocket schedules Rearm by its name as a string, so the two spellings must stay the same.
    t.op("Fire", &B::Fire).op("Rocket", &B::Rocket).op("Rearm", &B::Rearm);
});

namespace {
glm::vec3 aimPoint(const GameObject& enemy) { return enemy.transform().position() + glm::vec3(0.0f, 1.2f, 0.0f); }
} // namespace

// Compares cosines instead of angles: the larger the cosine, the nearer the enemy is to the line
// ahead. Height is left out of the angle but counts in the distance. With a cone of 30 the limit
// is about 0.866; an enemy 10 m ahead and 5 m aside gives about 0.894 and qualifies.
GameObject* BikeGun::targetAhead(float cone, float reach) const {
    const glm::vec3 from = transform().position() + glm::vec3(0.0f, 1.2f, 0.0f);
    glm::vec3 ahead = transform().forward();
    ahead.y = 0.0f;
    // Facing straight up or down leaves no horizontal direction, and normalizing a zero vector
    // would give NaN.
    if (glm::length(ahead) < 1e-4f) return nullptr;
    ahead = glm::normalize(ahead);
    const float cosLimit = std::cos(glm::radians(cone));
    GameObject* best = nullptr;
    float bestCos = cosLimit;
    for (GameObject* e : gameObject().scene().findObjectsWithTag("Enemy")) {
        if (!e->activeInHierarchy()) continue;
        auto* damage = e->getComponent<kits::EnemyDamage>();
        if (!damage || damage->isDead()) continue;
        glm::vec3 to = aimPoint(*e) - from;
        const float d = glm::length(to);
        if (d < 1e-3f || d > reach) continue;
        glm::vec3 flat(to.x, 0.0f, to.z);
        // An enemy directly overhead or underfoot has no bearing to compare, so it is skipped.
        if (glm::length(flat) < 1e-3f) continue;
        const float c = glm::dot(glm::normalize(flat), ahead);
        // The equal sign admits an enemy exactly on the cone's edge; between equal angles the one
        // later in the list wins.
        if (c >= bestCos) bestCos = c, best = e;
    }
    return best;
}

void BikeGun::Fire(bool down) {
    // Repeated reports of the same state must not reset the shot timer or start the loop sound
    // again.
    if (down == firing_) return;
    firing_ = down;
    // With the timer at zero the first shot comes in the next update; a press released before that
    // update fires nothing.
    shotTimer_ = 0.0f;
    if (SoundManager* s = SoundManager::instance()) s->SetMiniGunFiredSound(down);
}

void BikeGun::update() {
    // Runs ahead of the firing check so that the last flash still goes out after the trigger is
    // released.
    if (flashLeft_ > 0.0f && (flashLeft_ -= Time::deltaTime()) <= 0.0f) showFlash(false);
    if (!firing_) return;
    shotTimer_ -= Time::deltaTime();
    // Catch up whole shots so the rate does not depend on the frame rate.
    while (shotTimer_ <= 0.0f) {
        shoot();
        // At 0.12 s a shot, a 0.30 s frame starting from zero goes -0.30, -0.18, -0.06, 0.06 and
        // fires three times. The 0.1 fallback keeps a zero or negative interval from looping
        // forever.
        shotTimer_ += shotInterval > 0.0f ? shotInterval : 0.1f;
    }
}

void BikeGun::shoot() {
    GameObject* target = targetAhead(aimCone, range);
    // With nobody in the cone there is no tracer, flash or damage, though update keeps counting
    // shots.
    if (!target) return;
    // Used below without a null check because targetAhead returns only enemies that have a living
    // EnemyDamage.
    auto* damage = target->getComponent<kits::EnemyDamage>();
    if (GameObject* t = tracer.get()) {
        t->transform().lookAt(aimPoint(*target), glm::vec3(0, 1, 0));
        if (auto* p = t->getComponent<ParticleSystem>()) p->emit(2);
    }
    showFlash(true);
    // The upper bound is kept above the lower one, so equal or swapped settings still leave a
    // valid range: 5 and 5 become 5 and 6.
    const int lo = damageMin, hi = std::max(damageMin + 1, damageMax);
    damage->ApplyDamage(static_cast<float>(Random::range(lo, hi)), glm::vec3(0.0f), aimPoint(*target), &transform(), true, false,
                        nullptr, glm::vec3(0.0f));
}

void BikeGun::showFlash(bool on) {
    flashLeft_ = on ? flashSeconds : 0.0f;
    auto light = [](GameObject* f, bool lit) {
        if (!f) return;
        if (auto* r = f->getComponent<MeshRenderer>()) r->setEnabled(lit);
        if (auto* p = f->getComponent<ParticleSystem>(); p && lit) p->emit(3);
    };
    // Only the one lit last can still be showing.
    if (lit_ < muzzleFlashes.size()) light(muzzleFlashes[lit_].get(), false);
    // SIZE_MAX lies past the end of any list, so the size check above then finds nothing to put
    // out.
    lit_ = SIZE_MAX;
    if (!on || muzzleFlashes.empty()) return;
    // The running counter takes the flashes in turn: with three of them 0, 1, 2, then 0 again.
    lit_ = flashNext_++ % muzzleFlashes.size();
    light(muzzleFlashes[lit_].get(), true);
}

bool BikeGun::Rocket() {
    if (!rocketReady_) return false;
    GameObject* target = targetAhead(rocketCone, rocketRange);
    // A press without a target costs nothing: the rocket stays ready and the button stays open.
    if (!target) return false;
    rocketReady_ = false;
    if (ui::Button* b = rocketButton.get()) b->setInteractable(false);
    // A delayed call outlives the body being put away, so the button never stays locked.
    invoke("Rearm", rearmSeconds);
    if (SoundManager* s = SoundManager::instance()) s->SetRocketFiredSound(true);
    Ref<GameObject> missile;
    if (GameObject* t = rocketTemplate.get()) {
        GameObject* made = gameObject().scene().instantiate(*t, transform().position() + glm::vec3(0.0f, 1.6f, 0.0f),
                                                            transform().rotation());
        made->setActive(true);
        // An upper limit on the copy's life that does not depend on fly, which normally removes it
        // sooner: 160 m at 70 m/s takes about 2.3 s.
        gameObject().scene().destroy(made, 8.0f);
        missile = made;
    }
    startCoroutine(fly(missile, target));
    return true;
}

void BikeGun::Rearm() {
    rocketReady_ = true;
    if (ui::Button* b = rocketButton.get()) b->setInteractable(true);
}

// The missile closes on its target at rocketSpeed; without a body to show it the hit still
// comes after the same flight time.
Routine BikeGun::fly(Ref<GameObject> missile, Ref<GameObject> target) {
    // The flight keeps its own position, starting at the height where the missile was made, so it
    // works with no missile to move.
    glm::vec3 at = transform().position() + glm::vec3(0.0f, 1.6f, 0.0f);
    for (;;) {
        co_await NextFrame();
        GameObject* t = target.get();
        // A target destroyed in mid-flight ends the chase without hit or blast.
        if (!t) break;
        const glm::vec3 goal = aimPoint(*t);
        const glm::vec3 to = goal - at;
        const float d = glm::length(to);
        const float step = rocketSpeed * Time::deltaTime();
        // Arrival counts within one metre or one frame's step, whichever is larger, so a fast
        // missile cannot overshoot: at 70 m/s a 0.02 s frame covers 1.4 m. It also keeps the
        // division by d further down away from zero.
        if (d <= std::max(step, 1.0f)) {
            // A target that died during the flight takes no second hit, but the blast still shows.
            if (auto* damage = t->getComponent<kits::EnemyDamage>(); damage && !damage->isDead())
                damage->ApplyDamage(rocketDamage, to / std::max(d, 1e-3f), goal, &transform(), true, true, nullptr, glm::vec3(0.0f));
            if (!blastEffect.empty()) {
                try {
                    SceneLoader::instantiatePrefab(gameObject().scene(), blastEffect, goal, glm::quat(1, 0, 0, 0));
                } catch (const std::exception& e) {
                    log::error("{}: {}", gameObject().path(), e.what()); // the hit counts without its blast
                }
            }
            break;
        }
        at += to / d * step;
        if (GameObject* m = missile.get()) {
            m->transform().setPosition(at);
            m->transform().lookAt(goal, glm::vec3(0, 1, 0));
        }
    }
    if (GameObject* m = missile.get()) gameObject().scene().destroy(m);
}

// Put away with the trigger held: the loop sound stops and the next press starts afresh.
void BikeGun::onDisable() {
    // Does nothing when the trigger was not held, so the sound is touched only if it was on.
    Fire(false);
    showFlash(false);
}

} // namespace iw::game

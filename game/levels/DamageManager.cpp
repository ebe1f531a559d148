/*
 * Takes damage for one object and removes it when its hit points run out. ApplyDamage() plays a
 * sound, lowers HP and, for an object with a PlayerController, refreshes the health bar. On death
 * it runs the hook and any wreck exchange before destroySelf(), while the object is still in
 * place. The sound and the death effect are separate scene objects, so they outlast it.
 */
#include "game/levels/DamageManager.h"
#include "game/ui/SoundManager.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/levels/PlayerController.h"

#include "kits/flight/OnDeathHook.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/SceneError.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace iw::game {

static const auto reg = registerComponent<DamageManager>("DamageManager", [](TypeBuilder<DamageManager>& t) {
    using D = DamageManager;
    t.field("HitSound", &D::HitSound)
        .field("deadreplacement", &D::deadreplacement)
        .field("deadTruck", &D::deadTruck)
        .field("Effect", &D::Effect)
        .field("HP", &D::HP)
        .field("HPmax", &D::HPmax)
        .field("GameManager", &D::GameManager)
        .op("ApplyDamage", &D::ApplyDamageAmount);
});

// The starting HP becomes the maximum, replacing any value loaded into HPmax.
void DamageManager::start() { HPmax = HP; }

void DamageManager::ApplyDamage(float damage, GameObject* killer) {
    // Once dead it takes nothing more: a hit landing exactly on 0 must not die twice.
    if (dead_ || HP <= 0.0f) return;
    playHitSound();
    // Lowered before the bar is refreshed, and not clamped: 10 HP less 25 damage leaves -15, which
    // the tests for <= 0 allow for.
    HP -= damage;
    if (getComponent<PlayerController>()) {
        // An assigned manager takes precedence over the shared instance; with neither, the bar is
        // left alone.
        GamePlayManager* manager = GameManager ? GameManager.get() : GamePlayManager::instance.get();
        if (manager) manager->JethealthBar();
    }
    if (HP > 0.0f) return;
    // HP is a public field; this flag keeps the object dead even if HP is raised again.
    dead_ = true;
    GameConstants::reasonOfFailure = 1;
    // The killer is null for damage that came through ApplyDamageAmount(), so hooks must allow for
    // that.
    if (auto* hook = getComponent<kits::OnDeathHook>()) hook->OnDead(killer);
    if (LevelRules::current().leavesWrecks) {
        if (GameObject* wreck = deadreplacement.get()) wreck->setActive(true);
        if (GameObject* truck = deadTruck.get()) truck->setActive(false);
    }
    destroySelf();
}

// One short-lived source per hit, where the object is, so the sound stays when it dies.
void DamageManager::playHitSound() {
    if (HitSound.empty()) return;
    // This relies on the integer range() excluding its upper bound, as size() itself is no valid
    // index.
    std::shared_ptr<AudioClip> clip = HitSound[static_cast<size_t>(Random::range(0, static_cast<int>(HitSound.size())))];
    if (!clip) return;
    Scene& scene = gameObject().scene();
    GameObject* shot = scene.createObject("HitSound");
    shot->transform().setPosition(transform().position());
    auto* source = shot->addComponent<AudioSource>();
    source->playOnAwake = false;
    source->spatial = true;
    if (SoundManager* sm = SoundManager::instance()) source->volume = sm->soundValue;
    source->playOneShot(clip);
    // The extra 0.1 s keeps the removal from cutting off the end of the clip.
    scene.destroy(shot, clip->length() + 0.1f);
}

void DamageManager::destroySelf() {
    Scene& scene = gameObject().scene();
    if (!Effect.empty()) {
        // A prefab that fails to load is logged only, so the object is still removed below.
        try {
            GameObject* effect = SceneLoader::instantiatePrefab(scene, Effect, transform().position(), transform().rotation());
            Rigidbody* mine = getComponent<Rigidbody>();
            Rigidbody* its = effect->getComponent<Rigidbody>();
            // The effect carries on at the object's velocity when both have a rigidbody. A random
            // orientation and a random factor set the torque, so it tumbles differently each time.
            if (mine && its) {
                its->setVelocity(mine->velocity());
                const glm::vec3 euler = Transform::eulerFromQuat(glm::quat(glm::radians(glm::vec3(Random::range(0.0f, 360.0f),
                                                                                               Random::range(0.0f, 360.0f),
                                                                                               Random::range(0.0f, 360.0f)))));
                its->addTorque(euler * static_cast<float>(Random::range(10, 200)));
            }
        } catch (const SceneError& e) {
            log::error("{}: death effect: {}", gameObject().path(), e.what());
        }
    }
    scene.destroy(&gameObject());
}

} // namespace iw::game

/*
 * Carries a missile from target choice to blast. start() collects the enemies and tagged objects
 * that the later steps read, so it has to run before fireRocket(), and fireRocket() before
 * onCompletePart1(), which moves to the closestTarget it stored. lateUpdate() steers towards
 * target, separately from that choice, until followTarget is cleared. Both contact callbacks lead
 * to impact(), where hasHit_ lets one hit through and also keeps onCompletePart1() from starting a
 * new move afterwards.
 */
#include "game/gameplay/HomingMissile_Launcher.h"
#include "game/ui/SoundManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/TweenSystem.h"
#include "kits/camera_shake/CameraShake.h"
#include "kits/enemy/EnemyCues.h"

#include <limits>

namespace iw::game {
namespace {
using H = HomingMissile_Launcher;
// Shared by the effect copy and the hidden missile, which are both destroyed this long after the
// hit.
constexpr float kBlastSeconds = 5.0f;
} // namespace

static const auto reg = registerComponent<H>("HomingMissile_Launcher", [](TypeBuilder<H>& t) {
    t.field("closestTarget", &H::closestTarget)
        .field("rocketLauncher", &H::rocketLauncher)
        .field("explosion", &H::explosion)
        .field("noTarget", &H::noTarget)
        .field("target", &H::target)
        .field("enemiesInScene", &H::enemiesInScene)
        .field("temp", &H::temp)
        .field("velocity", &H::velocity)
        .field("enemyFound", &H::enemyFound)
        .field("followTarget", &H::followTarget)
        .field("shakeStrength", &H::shakeStrength);
    t.op("fireRocket", &H::fireRocket).op("onCompletePart1", &H::onCompletePart1).op("DestroyGameobject", &H::DestroyGameobject);
});

void H::start() {
    // The list is a registered field and may already hold entries; clearing it keeps a repeated
    // start from listing an enemy twice.
    enemiesInScene.clear();
    for (GameObject* e : GameObject::findGameObjectsWithTag("Enemy")) enemiesInScene.emplace_back(e);
    rocketLauncher = GameObject::findWithTag("Launcher");
    noTarget = GameObject::findWithTag("RocketDistraction");
    target = GameObject::findWithTag("Target");
}

void H::fireRocket() {
    if (!enemiesInScene.empty() && enemiesInScene.front()) {
        closestTarget = nearestEnemy();
        enemyFound = true;
    } else {
        closestTarget = noTarget;
    }
}

GameObject* H::nearestEnemy() {
    GameObject* launcher = rocketLauncher.get();
    const glm::vec3 from = launcher ? launcher->transform().position() : transform().position();
    float best = std::numeric_limits<float>::infinity();
    // Cleared first so that an earlier search cannot leave its result here; with no live entry the
    // method returns null.
    temp = Ref<GameObject>();
    // Enemies removed since the missile started are passed over rather than measured.
    for (const Ref<GameObject>& entry : enemiesInScene) {
        GameObject* e = entry.get();
        if (!e) continue;
        const float d = glm::length(e->transform().position() - from);
        if (d < best) {
            best = d;
            temp = e;
        }
    }
    return temp.get();
}

void H::onCompletePart1() {
    GameObject* aim = closestTarget.get();
    if (!aim || hasHit_) return;
    // The position is read once, so the move ends where the aim stood at this moment, even if it
    // walks on meanwhile.
    const glm::vec3 to = aim->transform().position();
    transform().lookAt(to, glm::vec3(0, 1, 0));
    if (TweenSystem::exists()) TweenSystem::current().move(transform(), to, 1.0f).setEase(Ease::Linear);
}

void H::lateUpdate() {
    GameObject* t = target.get();
    if (!followTarget || !t) return;
    transform().lookAt(t->transform().position(), glm::vec3(0, 1, 0));
    transform().translate(glm::vec3(0.0f, 0.0f, velocity));
}

void H::onCollisionEnter(const Collision& collision) { impact(collision.gameObject); }

void H::onTriggerEnter(Collider& other) {
    // Zones (landing areas, mission triggers) are not something to blow up on.
    if (other.isTrigger) return;
    impact(&other.gameObject());
}

void H::impact(GameObject* other) {
    // The launcher's own robot is where every missile starts from.
    if (hasHit_ || !other || kits::taggedInParents(other, "Player") || other->compareTag("Rocket")) return;
    // Set before the event and the effects, because the object lives on for five seconds and may
    // touch more things.
    hasHit_ = true;
    followTarget = false;
    // Ends a move still running, which could otherwise carry the missile on after the blast.
    if (TweenSystem::exists()) TweenSystem::current().kill(&gameObject());
    if (other->compareTag("Enemy")) RocketFired.raise(other, this);

    Scene& scene = gameObject().scene();
    if (GameObject* effect = explosion.get()) {
        GameObject* made = scene.instantiate(*effect, transform().position(), transform().rotation());
        made->setActive(true);
        scene.destroy(made, kBlastSeconds);
    }
    // Through the sound manager: the blast follows the effects volume and ducks the music.
    if (SoundManager* sm = SoundManager::instance()) sm->PlayBlastSoundAt(transform().position());
    else if (auto* sound = getComponent<AudioSource>()) sound->play();
    // The missile is hidden rather than destroyed here, so a sound started on its own AudioSource
    // has time to play.
    if (auto* r = getComponent<MeshRenderer>()) r->setEnabled(false);
    if (transform().childCount() > 0) transform().getChild(0).gameObject().setActive(false);
    if (CameraShake* shake = scene.findObjectOfType<CameraShake>()) {
        const float d = glm::length(shake->transform().position() - transform().position());
        // With the default 0.35, a camera 25 units away gets 0.35 / 2 = 0.175, and one 75 units
        // away 0.35 / 4 = 0.0875.
        shake->shake(shakeStrength / (1.0f + d / 25.0f), 0.6f);
    }
    scene.destroy(&gameObject(), kBlastSeconds);
}

void H::DestroyGameobject() { gameObject().scene().destroy(&gameObject()); }

} // namespace iw::game

#include "game/gameplay/MiniGun_FireScript_Handler.h"
#include "game/ui/SoundManager.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "kits/camera_shake/CameraShake.h"
#include "kits/enemy/EnemyCues.h"
#include "kits/enemy/EnemyDamage.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace iw::game {
namespace {
using G = MiniGun_FireScript_Handler;

// Far enough for any street of the city, short of the sky.
constexpr float kAimReach = 200.0f;
// The aim line is first cast this far past the point the mount was turned to: the robot may
// have moved a step since, and what the guns strike is nearly always there or nearer.
constexpr float kAimSlack = 3.0f;
} // namespace

static const auto reg = registerComponent<G>("MiniGun_FireScript_Handler", [](TypeBuilder<G>& t) {
    t.field("miniGun_FrontSideRotator", &G::miniGun_FrontSideRotator)
        .field("emptyShellSpawn_location", &G::emptyShellSpawn_location)
        .field("emptyShellSpawn_locationForGun2", &G::emptyShellSpawn_locationForGun2)
        .field("emptyshells", &G::emptyshells)
        .field("bulletTracer", &G::bulletTracer)
        .field("fireParticle", &G::fireParticle)
        .field("firing", &G::firing)
        .field("stopping", &G::stopping)
        .field("pst", &G::pst)
        .field("gunStartFiring", &G::gunStartFiring)
        .field("once", &G::once)
        .field("startPosition", &G::startPosition)
        .field("scanner", &G::scanner)
        .field("targetLocked", &G::targetLocked)
        .field("redCrossHair", &G::redCrossHair)
        .field("cam", &G::cam)
        .field("gunOne", &G::gunOne)
        .field("isTargetLocked", &G::isTargetLocked)
        .field("onceAgain", &G::onceAgain)
        .field("newTarget", &G::newTarget)
        .field("ParentTransform", &G::ParentTransform)
        .field("healthOfEnemy", &G::healthOfEnemy)
        .field("aimCamera", &G::aimCamera)
        .field("aimAssistAngle", &G::aimAssistAngle)
        .field("barrelSpinSpeed", &G::barrelSpinSpeed)
        .field("shellLifetime", &G::shellLifetime)
        .field("bulletDecal", &G::bulletDecal)
        .field("surfaceImpactInterval", &G::surfaceImpactInterval)
        .field("decalLifetime", &G::decalLifetime)
        .field("maxDecals", &G::maxDecals);
    t.op("fireButton_State", &G::fireButton_State).op("scanTarget", &G::ScanTarget);
});

void G::start() {
    if (GameObject* tracer = bulletTracer.get()) {
        pst = tracer->getComponent<ParticleSystem>();
        if (ParticleSystem* p = pst.get()) {
            p->setEmissionEnabled(false);
            tracerLifetime_ = p->lifetime;
        }
    }
    setMuzzleFlash(false);
}

void G::fireButton_State(bool check) { gunStartFiring = check; }

// Put away while firing (the robot turned into a vehicle): the loop sound and the flash stop with
// it, and the gun waits for a new press.
void G::onDisable() {
    if (!gunStartFiring && !firing) return;
    gunStartFiring = false;
    firing = false;
    once = false;
    newTarget = Ref<GameObject>();
    if (SoundManager* sound = SoundManager::instance()) sound->SetMiniGunFiredSound(false);
    setMuzzleFlash(false);
    if (ParticleSystem* p = pst.get()) p->setEmissionEnabled(false);
}

void G::update() {
    GameObject* mount = ParentTransform.get();
    if (!mount) return;
    GameObject* target = newTarget.get();
    // The lock ends with its enemy: killed by the other gun or a rocket, the body would
    // otherwise hold both guns on the ground where it lies until FIRE is let go.
    if (target && lockedEnemyDead(*target)) {
        newTarget = Ref<GameObject>();
        healthOfEnemy = 0.0f;
        target = nullptr;
    }
    if (target && healthOfEnemy > 0.0f) {
        aimAt(*mount, target->transform().position());
        return;
    }
    GameObject* camera = aimCamera.get();
    if (!camera || !camera->activeInHierarchy()) return;
    aimAt(*mount, cameraAimPoint(camera->transform()));
}

void G::aimAt(GameObject& mount, const glm::vec3& point) {
    mount.transform().lookAt(point, glm::vec3(0, 1, 0));
    aimPoint_ = point;
    aimFrame_ = Time::frameCount();
}

// The closest hit on a..b. The whole line crosses the city; its part up to the aimed point
// costs a fraction of that, and only when nothing is struck there is the rest cast.
bool G::castAimLine(const glm::vec3& a, const glm::vec3& b, RaycastHit& out) const {
    const float full = glm::distance(a, b);
    if (aimFrame_ == Time::frameCount() && full > 0.0f) {
        const float near = glm::distance(a, aimPoint_) + kAimSlack;
        if (near < full) {
            const glm::vec3 m = a + (b - a) * (near / full);
            if (Physics::linecast(a, m, out)) return true;
            if (!Physics::linecast(m, b, out)) return false;
            out.distance += glm::distance(a, m);
            return true;
        }
    }
    return Physics::linecast(a, b, out);
}

bool G::lockedEnemyDead(const GameObject& aimPoint) {
    for (const Transform* t = &aimPoint.transform(); t; t = t->parent())
        if (auto* damage = t->gameObject().getComponent<kits::EnemyDamage>()) return damage->isDead();
    return false;
}

glm::vec3 G::cameraAimPoint(const Transform& camera) const {
    const glm::vec3 from = camera.position();
    const glm::vec3 dir = camera.forward();
    if (aimAssistAngle > 0.0f) {
        const float cosLimit = std::cos(glm::radians(aimAssistAngle));
        float best = cosLimit;
        const GameObject* chosen = nullptr;
        for (const GameObject* e : GameObject::findGameObjectsWithTag("Enemy")) {
            const Transform& t = e->transform();
            const glm::vec3 at = t.childCount() > 1 ? t.getChild(1).position() : t.position();
            const glm::vec3 to = at - from;
            const float d = glm::length(to);
            if (d < 1e-3f || d > kAimReach) continue;
            const float c = glm::dot(to / d, dir);
            if (c > best) best = c, chosen = e;
        }
        if (chosen) {
            const Transform& t = chosen->transform();
            return t.childCount() > 1 ? t.getChild(1).position() : t.position();
        }
    }
    // The first thing on the camera's line of sight that is not the robot itself.
    for (const RaycastHit& h : Physics::raycastAll(from, dir, kAimReach))
        if (!kits::taggedInParents(h.gameObject(), "Player")) return h.point;
    return from + dir * kAimReach;
}

void G::lateUpdate() {
    GameObject* from = startPosition.get();
    sinceSurfaceImpact_ += Time::deltaTime();
    if (from && transform().childCount() > 0) {
        const glm::vec3 a = from->transform().position();
        const glm::vec3 b = transform().getChild(0).position();
        const bool struck = castAimLine(a, b, hit);
        if (gunStartFiring) fitTracer(struck ? hit.distance : glm::distance(a, b));
        if (struck) {
            GameObject* thing = hit.gameObject();
            if (gunStartFiring && thing && !thing->compareTag("Enemy") && !kits::taggedInParents(thing, "Player"))
                surfaceImpact(hit);
            if (thing && thing->compareTag("Enemy")) {
                setActive(redCrossHair, true);
                if (gunStartFiring) {
                    GunBulletsFired.raise(thing);
                    impactAt(hit.point, thing->transform().rotation());
                    if (auto* damage = thing->getComponent<kits::EnemyDamage>()) {
                        healthOfEnemy = damage->health;
                        if (healthOfEnemy > 0.0f && thing->transform().childCount() > 1)
                            newTarget = &thing->transform().getChild(1).gameObject();
                    }
                }
            } else if (thing) {
                if (gunStartFiring && thing->compareTag("Envirenment")) impactAt(hit.point, thing->transform().rotation());
                else setActive(redCrossHair, false);
            }
        }
    }

    SoundManager* sound = SoundManager::instance();
    if (!gunStartFiring) {
        once = false;
        newTarget = Ref<GameObject>();
        // Only on the frame firing ends: an idle gun has nothing to stop.
        if (sound && firing) sound->SetMiniGunFiredSound(false);
        firing = false;
        stopping = true;
        setMuzzleFlash(false);
        if (ParticleSystem* p = pst.get()) p->setEmissionEnabled(false);
        return;
    }
    firing = true;
    stopping = false;
    if (!once) {
        once = true;
        startCoroutine(emptyShells());
    }
    if (ParticleSystem* p = pst.get()) {
        p->setEmissionEnabled(true);
        if (!p->isPlaying()) p->play();
    }
    setMuzzleFlash(true);
    if (GameObject* barrel = miniGun_FrontSideRotator.get(); barrel && barrelSpinSpeed != 0.0f)
        barrel->transform().rotate({0.0f, 0.0f, barrelSpinSpeed * Time::deltaTime()});
    if (sound) sound->SetMiniGunFiredSound(true);
    if (CameraShake* shake = cam.get(); shake && !shake->isShaking()) {
        shake->intensity = 0.001f;
        shake->shake();
    }
}

// Shown while the gun fires; the flash's own particles (if it has some) follow the same switch.
void G::setMuzzleFlash(bool on) {
    GameObject* barrel = miniGun_FrontSideRotator.get();
    // The flash's parts are looked up again only when the scene's objects or components changed.
    const uint64_t version = gameObject().scene().hierarchyVersion();
    if (version != flashVersion_ || barrel != flashBarrel_) {
        flashVersion_ = version;
        flashBarrel_ = barrel;
        flashRenderer_ = Ref<MeshRenderer>();
        flashParticles_ = Ref<ParticleSystem>();
        if (barrel && barrel->transform().childCount() > 0) {
            GameObject& flash = barrel->transform().getChild(0).gameObject();
            flashRenderer_ = flash.getComponent<MeshRenderer>();
            flashParticles_ = flash.getComponent<ParticleSystem>();
        }
    }
    if (auto* r = flashRenderer_.get()) r->setEnabled(on);
    if (auto* p = flashParticles_.get()) {
        p->setEmissionEnabled(on);
        if (on && !p->isPlaying()) p->play();
    }
}

void G::impactAt(const glm::vec3& point, const glm::quat& rotation) {
    GameObject* effect = fireParticle.get();
    if (!effect) return;
    Scene& scene = gameObject().scene();
    GameObject* made = scene.instantiate(*effect, point, rotation);
    made->setActive(true);
    scene.destroy(made, 1.0f);
}

// Tracers end where the rounds strike instead of flying on through the wall.
void G::fitTracer(float reach) {
    ParticleSystem* p = pst.get();
    if (!p || tracerLifetime_.y <= 0.0f) return;
    const float fastest = std::max(p->speed.y, 1.0f);
    const float t = reach / fastest;
    p->lifetime = {std::min(tracerLifetime_.x, t), std::min(tracerLifetime_.y, t)};
}

void G::surfaceImpact(const RaycastHit& at) {
    if (sinceSurfaceImpact_ < surfaceImpactInterval) return;
    sinceSurfaceImpact_ = 0.0f;
    const glm::vec3 normal = glm::length(at.normal) > 1e-3f ? glm::normalize(at.normal) : glm::vec3(0, 1, 0);
    const glm::vec3 up = std::abs(normal.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // The thing hit may be tagged as the level's environment: then impactAt has already sparked.
    GameObject* thing = at.gameObject();
    if (!thing || !thing->compareTag("Envirenment")) impactAt(at.point, glm::quatLookAtLH(normal, up));
    GameObject* decal = bulletDecal.get();
    if (!decal || maxDecals <= 0 || at.rigidbody()) return; // marks stay on what does not move
    std::erase_if(decals_, [](const Ref<GameObject>& d) { return !d; });
    Scene& scene = gameObject().scene();
    while (static_cast<int>(decals_.size()) >= maxDecals) {
        if (GameObject* oldest = decals_.front().get()) scene.destroy(oldest);
        decals_.erase(decals_.begin());
    }
    // The quad faces its -Z: turned to look into the surface, it shows outward.
    GameObject* made = scene.instantiate(*decal, at.point + normal * 0.03f, glm::quatLookAtLH(-normal, up));
    made->setActive(true);
    scene.destroy(made, decalLifetime);
    decals_.emplace_back(made);
}

Routine G::emptyShells() {
    while (true) {
        co_await WaitForSeconds(0.1);
        if (!firing) co_return;
        GameObject* shell = emptyshells.get();
        GameObject* at = (gunOne ? emptyShellSpawn_location : emptyShellSpawn_locationForGun2).get();
        if (!shell || !at) continue;
        Scene& scene = gameObject().scene();
        GameObject* made = scene.instantiate(*shell, at->transform().position(), at->transform().rotation());
        made->setActive(true);
        // Shells would otherwise pile up for as long as the guns are held.
        scene.destroy(made, shellLifetime);
    }
}

Routine G::scanTarget() {
    setActive(scanner, true);
    co_await WaitForSeconds(0.5);
    setActive(scanner, false);
    setActive(targetLocked, true);
    isTargetLocked = true;
    onceAgain = false;
}

void G::ScanTarget() { startCoroutine(scanTarget()); }

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/physics/PhysicsWorld.h"

#include <vector>

namespace iw {
class CameraShake;
class MeshRenderer;
class ParticleSystem;
} // namespace iw

namespace iw::game {

// One of the robot's two mini-guns. Each frame it tests its aim line (from startPosition to the
// gun's child 0): an enemy on the line lights the red crosshair and, while the fire control is
// held, takes one hit report per frame and draws the mount onto its aim point.
class MiniGun_FireScript_Handler : public Component {
public:
    static inline Event<GameObject*> GunBulletsFired;
    static inline Event<int, int> SetYAxis;

    RaycastHit hit;
    Ref<GameObject> miniGun_FrontSideRotator; // child 0: the muzzle flash
    Ref<GameObject> emptyShellSpawn_location;
    Ref<GameObject> emptyShellSpawn_locationForGun2;
    Ref<GameObject> emptyshells;
    Ref<GameObject> bulletTracer;
    Ref<GameObject> fireParticle;
    bool firing = false;
    bool stopping = false;
    Ref<ParticleSystem> pst;
    bool gunStartFiring = false;
    bool once = false;
    Ref<GameObject> startPosition;
    Ref<GameObject> scanner;
    Ref<GameObject> targetLocked;
    Ref<GameObject> redCrossHair;
    Ref<CameraShake> cam;
    bool gunOne = false;
    bool isTargetLocked = false;
    bool onceAgain = false;
    Ref<GameObject> newTarget;
    Ref<GameObject> ParentTransform;
    float healthOfEnemy = 0.0f;
    // Without a locked enemy the mount follows this camera's line of sight, so the guns go
    // where the player looks; empty keeps the mount as the robot holds it.
    Ref<GameObject> aimCamera;
    // Touch aiming is coarse: an enemy within this many degrees of the camera's line of sight is
    // aimed at (its aim point) instead. 0 turns the help off.
    float aimAssistAngle = 0.0f;
    float barrelSpinSpeed = 0.0f;  // degrees per second while firing
    float shellLifetime = 2.0f;    // spent shells lie this long
    // Rounds that strike a wall or the street: sparks every `surfaceImpactInterval` seconds and
    // a scorch mark (`bulletDecal`, its quad facing out of the surface) that lasts
    // `decalLifetime`; a gun keeps its `maxDecals` newest.
    Ref<GameObject> bulletDecal;
    float surfaceImpactInterval = 0.08f;
    float decalLifetime = 8.0f;
    int maxDecals = 24;

    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDisable() override;

    void fireButton_State(bool check);
    Routine scanTarget();
    void ScanTarget();

private:
    Routine emptyShells();
    void impactAt(const glm::vec3& point, const glm::quat& rotation);
    void surfaceImpact(const RaycastHit& at);
    void fitTracer(float reach);
    void setMuzzleFlash(bool on);
    glm::vec3 cameraAimPoint(const Transform& camera) const;
    static bool lockedEnemyDead(const GameObject& aimPoint);
    void aimAt(GameObject& mount, const glm::vec3& point);
    bool castAimLine(const glm::vec3& a, const glm::vec3& b, RaycastHit& out) const;

    glm::vec2 tracerLifetime_{0.0f};
    float sinceSurfaceImpact_ = 0.0f;
    std::vector<Ref<GameObject>> decals_;
    glm::vec3 aimPoint_{0.0f}; // where update turned the mount, in frame aimFrame_
    int64_t aimFrame_ = -1;
    uint64_t flashVersion_ = 0; // the scene's hierarchy version the flash's parts were found at
    const GameObject* flashBarrel_ = nullptr;
    Ref<MeshRenderer> flashRenderer_;
    Ref<ParticleSystem> flashParticles_;
};

} // namespace iw::game

/*
 * Turns the plane's physics callbacks into delayed dialogs. Collisions are judged by tag, entered
 * triggers by object name, and time spent in a trigger adds up in collisionTimer, which the exit
 * callbacks reset. Each outcome starts its own coroutine, and none of them cancels another. The
 * dialog references are resolved only after the wait, so one that is null by then is skipped.
 */
#include "game/levels/PlaneCollisionDetection.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/SceneError.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

namespace iw::game {

static const auto reg = registerComponent<PlaneCollisionDetection>("PlaneCollisionDetection", [](TypeBuilder<PlaneCollisionDetection>& t) {
    using P = PlaneCollisionDetection;
    t.field("levelFailDialog", &P::levelFailDialog)
        .field("levelCompleteDialog", &P::levelCompleteDialog)
        .field("levelCompleteAnimation", &P::levelCompleteAnimation)
        .field("collisionTimer", &P::collisionTimer);
});

namespace {
constexpr float kCrashFailDelay = 3.0f;
constexpr float kWaterFailDelay = 0.75f;
constexpr float kTriggerCrashTime = 2.0f;
constexpr float kTriggerFailDelay = 2.0f;
constexpr float kLandingAnimationDelay = 1.0f;
constexpr float kLandingDialogDelay = 4.5f;
constexpr float kHelpTime = 5.0f;
} // namespace

// A collision that carries no game object counts as a crash too.
void PlaneCollisionDetection::onCollisionEnter(const Collision& c) {
    if (c.gameObject && c.gameObject->compareTag("Road")) return;
    explode();
    startCoroutine(showAfter(levelFailDialog, kCrashFailDelay));
}

void PlaneCollisionDetection::explode() {
    // The blast takes the position of the topmost parent, yet it is created as a child of this
    // object.
    Transform* root = &transform();
    while (root->parent()) root = root->parent();
    // A prefab that cannot be created is only logged, so the caller still goes on to start the
    // fail dialog.
    try {
        SceneLoader::instantiatePrefab(gameObject().scene(), kExplosion, root->position(), glm::quat(1, 0, 0, 0), &gameObject());
    } catch (const SceneError& e) {
        log::error("{}: explosion: {}", gameObject().path(), e.what());
    }
}

void PlaneCollisionDetection::onTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    if (o.name() == "OceanWater") {
        if (GameObject* rig = GameObject::find("Propellor Plane Camera Rig")) rig->sendMessage("PlaneDestroyed");
        startCoroutine(showAfter(levelFailDialog, kWaterFailDelay));
    } else if (o.name() == "ParkingSpot") {
        park(o);
    } else if (o.name() == "PlaneHelp") {
        GameObject* canvas = GameObject::find("Canvas");
        // The help panel is taken to be the first child of the canvas, so the order of the
        // canvas's children matters.
        if (canvas && canvas->transform().childCount() > 0) startCoroutine(help(&canvas->transform().getChild(0).gameObject()));
    }
}

void PlaneCollisionDetection::onTriggerStay(Collider& other) {
    // The spot is known by its tag here but by its name in onTriggerEnter, so a parking spot needs
    // both.
    if (other.gameObject().compareTag("ParkingSpot")) return;
    const float before = collisionTimer;
    collisionTimer += Time::deltaTime();
    // Fires only on the step that crosses the limit: 1.99 to 2.01 explodes, 2.01 to 2.03 does not.
    // Without the test on the earlier value each further step would explode again.
    if (before < kTriggerCrashTime && collisionTimer >= kTriggerCrashTime) {
        explode();
        startCoroutine(showAfter(levelFailDialog, kTriggerFailDelay));
    }
}

void PlaneCollisionDetection::park(GameObject& spot) {
    // Made kinematic first, so that forces no longer move the plane out of the pose set below.
    if (Rigidbody* rb = getComponent<Rigidbody>()) rb->setKinematic(true);
    const Transform& s = spot.transform();
    // Local values are copied, so plane and spot line up only if their parents share the same
    // frame.
    transform().setLocalPosition(s.localPosition());
    // Only the heading is kept: spot angles of (10, 90, 5) park the plane level at (0, 90, 0).
    transform().setLocalRotation(Transform::quatFromEuler({0.0f, s.localEulerAngles().y, 0.0f}));
    startCoroutine(showAfter(levelCompleteAnimation, kLandingAnimationDelay));
    startCoroutine(landing());
}

Routine PlaneCollisionDetection::showAfter(Ref<GameObject> target, float delay) {
    co_await WaitForSeconds(delay);
    if (GameObject* o = target.get()) o->setActive(true);
}

Routine PlaneCollisionDetection::landing() {
    // Runs alongside the animation's 1 s delay, so the dialog follows the animation by 3.5 s.
    co_await WaitForSeconds(kLandingDialogDelay);
    if (GameObject* o = levelCompleteDialog.get()) o->setActive(true);
    if (Rigidbody* rb = getComponent<Rigidbody>()) rb->setKinematic(true);
}

Routine PlaneCollisionDetection::help(Ref<GameObject> panel) {
    if (GameObject* p = panel.get()) p->setActive(true);
    co_await WaitForSeconds(kHelpTime);
    if (GameObject* p = panel.get()) p->setActive(false);
}

} // namespace iw::game

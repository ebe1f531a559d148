/*
 * Turns the first qualifying entry into a timed hand-over from the flying player to the robot. The
 * trigger clears its flag and starts spyView, which holds the spy camera for seven seconds and
 * then brings in the robot's objects and the dialogue. It ends by starting handOver, which
 * switches the controls one second later, about 8 s after the entry.
 */
#include "game/levels/Spy_Enemies.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SecondaryDialogueScript.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

namespace iw::game {

static const auto reg = registerComponent<Spy_Enemies>("Spy_Enemies", [](TypeBuilder<Spy_Enemies>& t) {
    using C = Spy_Enemies;
    t.field("camera_to_off", &C::camera_to_off)
        .field("object_to_off", &C::object_to_off)
        .field("camera", &C::camera)
        .field("mainCam", &C::mainCam)
        .field("robot", &C::robot)
        .field("roboconversion", &C::roboconversion)
        .field("npcManager", &C::npcManager)
        .field("robotControls", &C::robotControls)
        .field("jetControls", &C::jetControls)
        .field("ObjDialogSec", &C::ObjDialogSec)
        .field("once", &C::once);
});

namespace {
// An unset or destroyed reference is skipped, so a scene may leave some of the fields empty
// without stopping the sequence.
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
} // namespace

void Spy_Enemies::onTriggerEnter(Collider& other) {
    const GameObject& o = other.gameObject();
    // Tags are tested before the flag, so other colliders passing through do not use up the single
    // view.
    if (!o.compareTag("Player") && !o.compareTag("Vehicle")) return;
    if (!once) return;
    // Cleared here, not after the wait, so a second fly-in during the view starts nothing.
    once = false;
    startCoroutine(spyView());
}

Routine Spy_Enemies::spyView() {
    show(camera_to_off, false);
    show(object_to_off, false);
    show(camera, true);
    co_await WaitForSeconds(7.0f);
    show(camera, false);
    show(mainCam, true);
    show(robot, true);
    show(roboconversion, true);
    show(npcManager, true);
    if (SecondaryDialogueScript* d = SecondaryDialogueScript::SDS.get()) d->SecondaryText(1);
    show(ObjDialogSec, true);
    // Only the mesh and the box are switched off; the object itself stays active while handOver
    // waits.
    if (auto* r = gameObject().getComponent<MeshRenderer>()) r->setEnabled(false);
    if (auto* c = gameObject().getComponent<BoxCollider>()) c->setEnabled(false);
    startCoroutine(handOver());
}

Routine Spy_Enemies::handOver() {
    co_await WaitForSeconds(1.0f);
    show(robot, true);
    // Through the HUD, so it knows the robot is what the player now steers.
    if (GpUiManager* hud = gameObject().scene().findObjectOfType<GpUiManager>()) {
        hud->RobotControlsActive();
    } else {
        // Without a HUD the two sets of controls are swapped by hand.
        show(robotControls, true);
        show(jetControls, false);
    }
}

} // namespace iw::game

/*
 * Moves a camera through a list of legs in a cycle. onEnable places it at leg 0 and calls runLeg;
 * when that tween completes, legChange advances index, waits, places the camera and calls runLeg
 * again. leg_ holds the running tween so that onDisable can stop it.
 */
#include "game/cutscenes/CutsceneTweener.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/TweenSystem.h"

namespace iw::game {

static const auto reg = registerComponent<CutsceneTweener>("CutsceneTweener", [](TypeBuilder<CutsceneTweener>& t) {
    t.field("cameraObject", &CutsceneTweener::cameraObject)
        .field("CameraTransform", &CutsceneTweener::CameraTransform)
        .field("index", &CutsceneTweener::index)
        .field("skyRotation", &CutsceneTweener::skyRotation);
});

void CutsceneTweener::onEnable() {
    index = 0;
    if (CameraTransform.empty() || !cameraObject) return;
    place(CameraTransform[0]);
    runLeg();
}

// The fly-through belongs to the active object; a leg left running would call back into it.
void CutsceneTweener::onDisable() { leg_.kill(); }

// Computed from total time rather than added per frame, so no error builds up: at 100 s it is 40.
void CutsceneTweener::update() { skyRotation = static_cast<float>(0.4 * Time::time()); }

void CutsceneTweener::place(const TransitionTween& leg) {
    if (!leg.startingTransform || !cameraObject) return;
    const Transform& from = leg.startingTransform->transform();
    cameraObject->transform().setPositionAndRotation(from.position(), from.rotation());
}

void CutsceneTweener::runLeg() {
    const TransitionTween& leg = CameraTransform[static_cast<size_t>(index)];
    if (!leg.endingTransform || !cameraObject) return;
    Transform& cam = cameraObject->transform();
    const Transform& to = leg.endingTransform->transform();
    Sequence& seq = tween::sequence();
    // The join makes the turn run alongside the move for the same duration, so the completion
    // callback comes after both.
    seq.append(tween::move(cam, to.position(), leg.tweenDuration));
    seq.join(tween::rotate(cam, to.eulerAngles(), leg.tweenDuration));
    seq.setTarget(&gameObject());
    seq.onComplete([this] { startCoroutine(legChange()); });
    leg_ = seq.handle();
}

Routine CutsceneTweener::legChange() {
    // Wraps past the last leg: with 3 legs, index 2 gives 3 >= 3 and returns to 0.
    index = index + 1 >= static_cast<int32_t>(CameraTransform.size()) ? 0 : index + 1;
    co_await WaitForSecondsRealtime(1.0);
    place(CameraTransform[static_cast<size_t>(index)]);
    runLeg();
}

} // namespace iw::game

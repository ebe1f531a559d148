/*
 * Turns named operations into cross-fades on the model's ClipPlayer. Walking(), Running() and
 * Idle() go straight through fadeTo(), while IdleState() starts no clip itself but waits out the
 * named clip's length and then calls Idle(). Without a player the fades do nothing.
 */
#include "game/gameplay/RobotController.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<RobotController>("RobotController", [](TypeBuilder<RobotController>& t) {
    t.field("mAnimation", &RobotController::mAnimation).field("childRobot", &RobotController::childRobot);
    t.op("Walking", &RobotController::Walking)
        .op("Running", &RobotController::Running)
        .op("Idle", &RobotController::Idle)
        .op("IdleState", &RobotController::IdleState);
});

void RobotController::start() {
    if (GameObject* model = childRobot.get()) mAnimation = model->getComponent<ClipPlayer>();
}

void RobotController::fadeTo(const char* clip) {
    // Calls may come from bindings before this component has started.
    if (!mAnimation)
        if (GameObject* model = childRobot.get()) mAnimation = model->getComponent<ClipPlayer>();
    if (ClipPlayer* p = mAnimation.get()) p->crossFade(clip, kFade);
}

void RobotController::Walking() { fadeTo("walking"); }
void RobotController::Running() { fadeTo("running"); }
void RobotController::Idle() { fadeTo("idle"); }

void RobotController::IdleState(std::string clip) {
    ClipPlayer* p = mAnimation.get();
    // With no player the length counts as 0. For a 2-second clip, Idle() comes about 2 s after
    // this call and its fade takes another 0.25 s.
    startCoroutine(idleAfter(p ? p->clipLength(clip) : 0.0f));
}

Routine RobotController::idleAfter(float seconds) {
    co_await WaitForSeconds(seconds);
    Idle();
}

} // namespace iw::game

/*
 * Runs the change between robot and bike as a cycle of modes: OnFoot, ToBike, Riding, ToRobot and
 * back. Each conversion call checks the mode, makes the immediate switches and starts a coroutine,
 * which waits for the transformation and then brings in the new body with its camera, minimap
 * target and buttons. Meanwhile update hides the button canvas during a pause and ties the robot
 * button to the bike being on show.
 */
#include "game/gameplay/GameManagerBike.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/ui/GpUiManager.h"
#include "kits/minimap/MiniMap.h"
#include "kits/motorbike/BikeFollowCamera.h"

namespace iw::game {

using G = GameManagerBike;
static const auto reg = registerComponent<GameManagerBike>("GameManagerBike", [](TypeBuilder<GameManagerBike>& t) {
    t.field("vehicle", &G::vehicle)
        .field("GpButtons", &G::GpButtons)
        .field("Robot", &G::Robot)
        .field("RobotCam", &G::RobotCam)
        .field("Anim", &G::Anim)
        .field("TransformerRobo", &G::TransformerRobo)
        .field("BikeButton", &G::BikeButton)
        .field("RobotButton", &G::RobotButton)
        .field("PauseButton", &G::PauseButton)
        .field("TimeBar", &G::TimeBar)
        .field("BikeCanvas", &G::BikeCanvas)
        .field("bikeCameraObject", &G::bikeCameraObject)
        .field("bikeCam", &G::bikeCam)
        .field("RobotPos", &G::RobotPos)
        .field("BikePos", &G::BikePos)
        .field("HintText", &G::HintText)
        .field("stunts", &G::stunts)
        .field("ButtonCanvas", &G::ButtonCanvas)
        .field("hud", &G::hud)
        .field("miniMap", &G::miniMap);
    t.op("RobotToBikeFun", &G::RobotToBikeFun)
        .op("BikeToRobotFun", &G::BikeToRobotFun)
        .op("ButtonActive", &G::ButtonActive)
        .op("ButtonDeactive", &G::ButtonDeactive)
        .op("StuntsHide", &G::StuntsHide);
});

namespace {
// Accepts null, so a scene can leave optional objects unset without a check at each call.
void setActive(GameObject* o, bool on) {
    if (o) o->setActive(on);
}

void playClip(ClipPlayer* player, const std::string& name, float speed) {
    if (!player) return;
    player->setSpeed(name, speed);
    player->play(name);
}

// Position and rotation of `where`, given to `what`.
void placeAt(GameObject* what, const Ref<GameObject>& where) {
    // With either end unset, the object stays where it is.
    GameObject* at = where.get();
    if (what && at) what->transform().setPositionAndRotation(at->transform().position(), at->transform().rotation());
}
} // namespace

void GameManagerBike::start() {
    // The transformation body's own player replaces whatever Anim held before.
    if (GameObject* body = TransformerRobo.get()) Anim = body->getComponent<ClipPlayer>();
}

void GameManagerBike::update() {
    if (GameObject* canvas = ButtonCanvas.get()) {
        GpUiManager* h = hud.get();
        // Without a HUD there is no pause to follow, and the canvas stays shown.
        const bool show = !(h && h->isGamePaused);
        // Switches only on a change, not in every frame.
        if (canvas->activeSelf() != show) canvas->setActive(show);
    }
    // The bike can leave the ground through the gameplay manager's take-off: the way back to
    // the robot waits until it has landed.
    if (mode_ == Mode::Riding && robotButtonDue_) {
        // The bike's own active flag stands for being on the ground here.
        GameObject* b = bike();
        const bool grounded = b && b->activeSelf();
        if (GameObject* button = RobotButton.get(); button && button->activeSelf() != grounded) button->setActive(grounded);
    }
}

void GameManagerBike::followWithMinimap(GameObject* body) {
    if (kits::MiniMap* m = miniMap.get()) m->SetTarget(body);
}

GameObject* GameManagerBike::bike() const { return vehicle.empty() ? nullptr : vehicle[0].get(); }

GameObject* GameManagerBike::robotBody() const {
    GameObject* r = Robot.get();
    return r && r->transform().childCount() > 0 ? &r->transform().getChild(0).gameObject() : nullptr;
}

GameObject* GameManagerBike::robotCamPart() const {
    GameObject* cam = RobotCam.get();
    if (!cam) return nullptr;
    Transform* t = &cam->transform();
    // Second child, then first child twice; each level is checked, so a shallower camera rig gives
    // nullptr.
    for (size_t i : {1u, 0u, 0u}) {
        if (t->childCount() <= i) return nullptr;
        t = &t->getChild(i);
    }
    return &t->gameObject();
}

void GameManagerBike::RobotToBikeFun() {
    // Presses during a conversion or on the bike are dropped, so two conversions cannot be started
    // over each other from here.
    if (mode_ != Mode::OnFoot) return;
    mode_ = Mode::ToBike;
    // The robot's own routines stop before it is put away (fire held, flight).
    if (GamePlayManager* m = GamePlayManager::instance.get()) m->RobotLeaving();
    setActive(robotBody(), false);
    setActive(TransformerRobo, true);
    playClip(Anim.get(), "RobotToBike", 1.5f);
    // Set before the coroutine starts, because its first step places the bike there.
    RobotPos = TransformerRobo;
    startCoroutine(robotToBike());
}

Routine GameManagerBike::robotToBike() {
    // The place is fixed at the start of the transformation, while the bike itself is switched on
    // only after the wait.
    placeAt(bike(), RobotPos);
    setActive(BikeButton, false);
    setActive(robotCamPart(), false);
    co_await WaitForSeconds(2.0);
    setActive(RobotCam, false);
    setActive(TransformerRobo, false);
    // The robot's controller lives on its root: left awake it would walk unseen with the bike's
    // stick, set off the robot's triggers and draw the enemies' fire.
    setActive(Robot, false);
    setActive(BikeCanvas, true);
    setActive(PauseButton, true);
    setActive(TimeBar, true);
    setActive(bike(), true);
    setActive(bikeCameraObject, true);
    if (kits::BikeFollowCamera* cam = bikeCam.get()) {
        cam->target = bike();
        cam->snap();
    }
    followWithMinimap(bike());
    // From here BikeToRobotFun accepts a call, though the on-screen button follows a second later.
    mode_ = Mode::Riding;
    co_await WaitForSeconds(1.0);
    setActive(RobotButton, true);
    // Hands the button over to update; raised any earlier, it would let update show the button
    // before the delay is over.
    robotButtonDue_ = true;
    // Every arrival on the bike offers the take-off, not only one at a fixed time.
    ButtonActive();
}

void GameManagerBike::BikeToRobotFun() {
    GameObject* b = bike();
    // A bike that is switched off, as after a take-off, cannot convert, even if the call comes
    // from a key and not the button.
    if (mode_ != Mode::Riding || !b || !b->activeSelf()) return;
    mode_ = Mode::ToRobot;
    // Left true, it would let update show the robot button at once on the next ride, without the
    // delay.
    robotButtonDue_ = false;
    // Remembered before the coroutine starts, since that reads it to place the robot.
    BikePos = b;
    // Only the visible body is hidden: the coroutine wakes the robot's root at once, and the body
    // has to stay out of sight until the transformation ends.
    setActive(robotBody(), false);
    setActive(bike(), false);
    setActive(bikeCameraObject, false);
    setActive(TransformerRobo, true);
    setActive(RobotCam, true);
    ButtonDeactive();
    setActive(HintText, false);
    startCoroutine(bikeToRobot());
}

Routine GameManagerBike::bikeToRobot() {
    placeAt(Robot.get(), BikePos);
    setActive(Robot, true); // woken where the bike stopped
    setActive(RobotButton, false);
    playClip(Anim.get(), "BikeToRobot", 1.5f);
    setActive(BikeCanvas, false);
    // Without a clip player there is nothing to watch, so the wait is zero.
    co_await WaitForSeconds(Anim ? Anim->defaultClipLength() : 0.0f);
    setActive(TransformerRobo, false);
    setActive(robotBody(), true);
    setActive(robotCamPart(), true);
    // The minimap gets the robot's root, not the child body that is switched on and off.
    followWithMinimap(Robot.get());
    // The robot counts as on foot from here, one second before the bike button returns.
    mode_ = Mode::OnFoot;
    co_await WaitForSeconds(1.0);
    setActive(BikeButton, true);
    setActive(PauseButton, true);
    setActive(TimeBar, true);
}

// Called at the end of each robotToBike run; BikeToRobotFun takes the same buttons away through
// ButtonDeactive.
void GameManagerBike::ButtonActive() {
    for (const Ref<GameObject>& b : GpButtons) setActive(b, true);
}

void GameManagerBike::ButtonDeactive() {
    for (const Ref<GameObject>& b : GpButtons) setActive(b, false);
}

void GameManagerBike::StuntsHide() { setActive(stunts, false); }

} // namespace iw::game

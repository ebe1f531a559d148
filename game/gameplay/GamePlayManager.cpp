/*
 * Receives a level's events and scene-bound calls and hands nearly all of them to five part
 * objects, which keep no route of their own to the events. wire() subscribes the handlers while
 * the component is enabled, and each handler near the end forwards to the part that does the work
 * on the manager's public fields. awake() looks up the player's components before anything uses
 * them, and start() finds the clip players and sets the opening HUD state. update() then refreshes
 * the camera, the enemy hold and the robot's input every frame, so those follow the HUD's pause
 * flag without an event.
 */
#include "game/gameplay/GamePlayManager.h"
#include "game/core/GameConstants.h"
#include "game/gameplay/HeroControllerExtension.h"
#include "game/gameplay/HomingMissile_Launcher.h"
#include "game/gameplay/LauncherMechanics_Handler.h"
#include "game/gameplay/MiniGun_FireScript_Handler.h"
#include "game/levels/AccidentHandler.h"
#include "game/levels/AmbulanceHandler.h"
#include "game/levels/DropPerson.h"
#include "game/levels/FinalSpotHandler.h"
#include "game/levels/HiestHandler.h"
#include "game/levels/LevelHandler.h"
#include "game/levels/PersonHitHandler.h"
#include "game/levels/petrolPumpBlastHandler.h"
#include "game/levels/PickUpHandler.h"
#include "game/levels/RobotBattleHandler.h"
#include "game/levels/RoofTopFireHandler.h"
#include "game/levels/TriosLevelHandler.h"
#include "game/levels/level_complete.h"
#include "game/levels/Plant_Bomb.h"
#include "game/levels/Spy_Office_Level.h"
#include "game/levels/capture_picture.h"
#include "game/levels/TutorialHandler.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/ObjectiveDialogueHandler.h"
#include "game/ui/LevelEndHandler.h"
#include "game/ui/PauseHandler.h"
#include "game/ui/SoundManager.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "kits/camera_shake/CameraShake.h"
#include "kits/enemy/EnemyAI.h"
#include "kits/enemy/EnemyAttack.h"
#include "kits/enemy/EnemyDamage.h"
#include "kits/flight/EnemyPlane.h"
#include "kits/locomotion/HeroCamera.h"
#include "kits/locomotion/HeroCtrl.h"
#include "kits/minimap/MiniMap.h"

namespace iw::game {
namespace {
using M = GamePlayManager;

// One call serves both directions, so enabling and disabling always touch the same handlers.
template <class... A>
void link(bool on, Event<A...>& event, M* self, void (M::*handler)(A...)) {
    // A... is deduced from both the event and the handler, so a handler whose parameters differ
    // from the event's does not compile. Changing an event's signature therefore means changing
    // its handler here too.
    if (on) event.subscribe(self, handler);
    else event.unsubscribe(self, handler);
}

// Looks only at the first child, not at the object itself or at later children, so the order of
// children in the scene matters. An empty reference, a childless object or a first child without a
// ClipPlayer gives null; the child count is tested before getChild(0) for that reason.
ClipPlayer* clipPlayerOnFirstChild(const Ref<GameObject>& ref) {
    GameObject* o = ref.get();
    if (!o || o->transform().childCount() == 0) return nullptr;
    return o->transform().getChild(0).gameObject().getComponent<ClipPlayer>();
}

// Picks the texture by the current robot's index and leaves the material as it was when there is
// no entry for it. With three textures, robot 2 gets the last one, while robot 3 or -1 changes
// nothing. The material is shared, so everything drawn with the same object changes with it.
void setTextureFor(const std::shared_ptr<Material>& material, const std::vector<std::shared_ptr<Texture>>& textures) {
    const int robot = GameConstants::currentRobot;
    if (!material || robot < 0 || static_cast<size_t>(robot) >= textures.size()) return;
    material->setMainTexture(textures[static_cast<size_t>(robot)]);
}
} // namespace

// The variable exists for its initialiser, which registers the type during static initialisation.
// The strings are the names scene data binds to, so renaming a member is harmless as long as its
// string stays the same.
static const auto reg = registerComponent<GamePlayManager>("GamePlayManager", [](TypeBuilder<GamePlayManager>& t) {
    // dummyEnv and dummyenv are two separate fields that differ only in case, and each is switched
    // off at a different moment. A bound value does not last for every field: awake() replaces the
    // controller, its extension and the camera when myPlayer is set, and camObj when playerCam is
    // set, while start() replaces both clip players. fireCo is not bound, being a handle to a
    // running routine.
    t.field("playerCamera", &M::playerCamera)
        .field("playerController", &M::playerController)
        .field("playerControllerExtension", &M::playerControllerExtension)
        .field("myPlayer", &M::myPlayer)
        .field("playerCam", &M::playerCam)
        .field("camObj", &M::camObj)
        .field("dustParticles", &M::dustParticles)
        .field("gpUiManager", &M::gpUiManager)
        .field("fire", &M::fire)
        .field("rocket", &M::rocket)
        .field("levelHandler", &M::levelHandler)
        .field("miniGunFireHandler", &M::miniGunFireHandler)
        .field("miniGunFireHandler2", &M::miniGunFireHandler2)
        .field("rocketLauncherHandler", &M::rocketLauncherHandler)
        .field("pickingUpPosition", &M::pickingUpPosition)
        .field("totalEnemiesToKill", &M::totalEnemiesToKill)
        .field("enemiesKilledSoFar", &M::enemiesKilledSoFar)
        .field("currentLevelType", &M::currentLevelType)
        .field("robotBodyTexture", &M::robotBodyTexture)
        .field("bikeTexture", &M::bikeTexture)
        .field("bikeMat", &M::bikeMat)
        .field("robotBody", &M::robotBody)
        .field("groundBike", &M::groundBike)
        .field("convertedBike", &M::convertedBike)
        .field("convertedFlyingbikeAnim", &M::convertedFlyingbikeAnim)
        .field("convertedRoboBikeAnim", &M::convertedRoboBikeAnim)
        .field("bikeCamera", &M::bikeCamera)
        .field("jet", &M::jet)
        .field("jetcam", &M::jetcam)
        .field("transferRobo", &M::transferRobo)
        .field("flyingcarActiveButton", &M::flyingcarActiveButton)
        .field("flyingcarDeActiveButton", &M::flyingcarDeActiveButton)
        .field("carButton", &M::carButton)
        .field("robotButton", &M::robotButton)
        .field("jetParent", &M::jetParent)
        .field("groundcarParent", &M::groundcarParent)
        .field("dummyEnv", &M::dummyEnv)
        .field("jetGun1", &M::jetGun1)
        .field("jetGun2", &M::jetGun2)
        .field("jetGun3", &M::jetGun3)
        .field("robotConversionSound", &M::robotConversionSound)
        .field("boostSound", &M::boostSound)
        .field("boostParticles", &M::boostParticles)
        .field("healthBarFiller", &M::healthBarFiller)
        .field("Gun", &M::Gun)
        .field("Gun1", &M::Gun1)
        .field("map", &M::map)
        .field("timeToTransform", &M::timeToTransform)
        .field("robotDeathScene", &M::robotDeathScene)
        .field("flareParticles", &M::flareParticles)
        .field("miniMapHandler", &M::miniMapHandler)
        .field("flyingConversionButtons", &M::flyingConversionButtons)
        .field("robocarConversionButtons", &M::robocarConversionButtons)
        .field("dummyenv", &M::dummyenv)
        .field("bikeWeapons", &M::bikeWeapons)
        .field("downCheck", &M::downCheck);
    // Operations a scene can call by name. Some, such as OnFireDown, upClicked, SetTexture and
    // OnVehicleRocket, have no entry in wire(), so dropping one here cuts off the controls bound
    // to it.
    t.op("SetLevelType", &M::SetLevelType)
        .op("ShowWeaponary", &M::ShowWeaponary)
        .op("SetEnemiesToKill", &M::SetEnemiesToKill)
        .op("DisableJoyStick", &M::DisableJoyStick)
        .op("ShowLevelObjective", &M::ShowLevelObjective)
        .op("LevelCompleteHandler", &M::LevelCompleteHandler)
        .op("OnFireDown", &M::OnFireDown)
        .op("OnFireUp", &M::OnFireUp)
        .op("OnRocketFirePressed", &M::OnRocketFirePressed)
        .op("EnemyKilled", &M::EnemyKilled)
        .op("TutuorialEnd", &M::TutuorialEnd)
        .op("OnNextPressed", &M::OnNextPressed)
        .op("OnRestartPressed", &M::OnRestartPressed)
        .op("SetGamePaused", &M::SetGamePaused)
        .op("SetTexture", &M::SetTexture)
        .op("upClicked", &M::upClicked)
        .op("downClicked", &M::downClicked)
        .op("SetAltitudeHeld", &M::SetAltitudeHeld)
        .op("OnFlyPressed", &M::OnFlyPressed)
        .op("StopRobotFlying", &M::StopRobotFlying)
        .op("OnEquipWeaponPressed", &M::OnEquipWeaponPressed)
        .op("OnPickUpPressed", &M::OnPickUpPressed)
        .op("SetFlying", &M::SetFlying)
        .op("flyHandler", &M::flyHandler)
        .op("OnVehicleRocket", &M::OnVehicleRocket);
});

void GamePlayManager::awake() {
    setActive(dummyEnv, false);
    // The first live manager keeps the slot. After a reload the earlier one reads as empty, so the
    // new scene's manager passes this test and EnemyDied() reaches it.
    if (!instance) instance = this;
    // Without a player the references keep whatever the scene data gave them. With one they are
    // overwritten even when the lookup finds nothing, which is why the parts test them before each
    // use.
    if (GameObject* player = myPlayer.get()) {
        playerController = player->getComponent<kits::HeroCtrl>();
        playerControllerExtension = player->getComponent<HeroControllerExtension>();
        // The orbit camera may sit elsewhere in the scene; the controller knows its own.
        kits::HeroCtrl* c = playerController.get();
        // The search below the player is the fallback in two cases: no controller at all, or a
        // controller whose robotCamera is empty. SetStartPosition later snaps this camera behind
        // the player.
        playerCamera = c && c->robotCamera ? c->robotCamera.get() : player->getComponentInChildren<kits::HeroCamera>(true);
    }
    // OnLandingEffect shakes this camera. If no CameraShake is found, a landing still raises its
    // dust and only the shake is left out.
    if (GameObject* cam = playerCam.get()) camObj = cam->getComponent<CameraShake>();
    // Applies the robot chosen at this moment; a later change of GameConstants::currentRobot shows
    // only after another call.
    SetTexture();
}

// The table, in the order handlers are added; disabling removes exactly these.
void GamePlayManager::wire(bool on) {
    // The pick-up point is only stored when announced and is read when OnPickingPosition runs, so
    // the latest announcement counts. TriosLevelHandler feeds the same handler further down.
    link(on, LevelHandler::SetPickUpPosition, this, &M::SetPickUpPosition);
    link(on, LevelHandler::SetLevelType, this, &M::SetLevelType);
    link(on, LevelHandler::SetLevelObjectiveText, this, &M::SetLevelObjectiveText);
    link(on, LevelHandler::ShowWeaponary, this, &M::ShowWeaponary);
    link(on, LevelHandler::SetStartPosition, this, &M::SetStartPosition);
    // The level handler and the robot battle both announce a count through the same handler, so
    // either can set the enemy total.
    link(on, LevelHandler::SetEnemiesToKill, this, &M::SetEnemiesToKill);
    link(on, RobotBattleHandler::SetEnemiesToKill, this, &M::SetEnemiesToKill);
    link(on, RobotBattleHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, GpUiManager::OnFlyPressed, this, &M::OnFlyPressed);
    link(on, GpUiManager::OnFirePressed, this, &M::OnFirePressed);
    link(on, GpUiManager::OnEquipWeaponPressed, this, &M::OnEquipWeaponPressed);
    link(on, GpUiManager::OnRocketFirePressed, this, &M::OnRocketFirePressed);
    link(on, GpUiManager::OnPickUpPressed, this, &M::OnPickUpPressed);
    link(on, GpUiManager::DisableJoyStick, this, &M::DisableJoyStick);
    link(on, GpUiManager::StopRobotFlying, this, &M::StopRobotFlying);
    link(on, GpUiManager::ShowWarning, this, &M::ShowWarning);
    link(on, GpUiManager::CancelWarning, this, &M::CancelWarning);
    link(on, GpUiManager::OnRobotDied, this, &M::OnRobotDied);
    link(on, LauncherMechanics_Handler::SetRocketButton, this, &M::SetRocketButton);
    link(on, HeroControllerExtension::NormalizedHealthLeft, this, &M::NormalizedHealthLeft);
    link(on, HeroControllerExtension::HasPickedUpPerson, this, &M::HasPickedUpPerson);
    link(on, HeroControllerExtension::OnLandingEffect, this, &M::OnLandingEffect);
    link(on, kits::EnemyAttack::ConsumePlayerHealth, this, &M::ConsumePlayerHealth);
    link(on, MiniGun_FireScript_Handler::GunBulletsFired, this, &M::GunBulletsFired);
    link(on, MiniGun_FireScript_Handler::SetYAxis, this, &M::SetYAxis);
    link(on, HomingMissile_Launcher::RocketFired, this, &M::RocketFired);
    link(on, ObjectiveDialogueHandler::ShowControls, this, &M::ShowControls);
    link(on, PickUpHandler::OnPickingPosition, this, &M::OnPickingPosition);
    // These mission scripts carry no text in their request. ShowLevelObjective asks the level
    // handler for it, and the answer arrives through the SetLevelObjectiveText link above; without
    // that link the request would open no dialog.
    link(on, AccidentHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, HiestHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, petrolPumpBlastHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, PersonHitHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, AmbulanceHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, RoofTopFireHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, TriosLevelHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    // Five mission scripts share one ending: the HUD's level-complete dialog.
    link(on, level_complete::LevelCompleteHandler, this, &M::LevelCompleteHandler);
    link(on, Spy_Office_Level::LevelCompleteHandler, this, &M::LevelCompleteHandler);
    link(on, capture_picture::LevelCompleteHandler, this, &M::LevelCompleteHandler);
    link(on, FinalSpotHandler::LevelCompleteHandler, this, &M::LevelCompleteHandler);
    link(on, Plant_Bomb::LevelCompleteHandler, this, &M::LevelCompleteHandler);
    // Kills reported by the enemy kit arrive here, while those reported through the static
    // EnemyDied() call EnemyKilled directly. A kill sent both ways would reach the handler twice.
    link(on, kits::EnemyDamage::EnemyKilled, this, &M::EnemyKilled);
    link(on, LevelEndHandler::OnNextPressed, this, &M::OnNextPressed);
    link(on, LevelEndHandler::OnRestartPressed, this, &M::OnRestartPressed);
    // The handler reads PlayerState again instead of assuming the robot is down, so the HUD shows
    // the state the controller holds at the time of the report.
    link(on, kits::HeroCtrl::RobotFlyingStopped, this, &M::RobotFlyingStopped);
    link(on, PauseHandler::ShowGameControls, this, &M::ShowControls);
    link(on, PauseHandler::OnRestartPressed, this, &M::OnRestartPressed);
    // Goes to an empty handler rather than to LevelCompleteHandler, so this event does not open
    // the level-complete dialog.
    link(on, TutorialHandler::LevelCompleteHandler, this, &M::TutuorialEnd);
    link(on, TutorialHandler::DisableJoyStick, this, &M::DisableJoyStick);
    link(on, TriosLevelHandler::SetPickUpPosition, this, &M::SetPickUpPosition);
    link(on, DropPerson::OnDropingPosition, this, &M::OnDropingPosition);
    // The event and handler names do not pair up in the vehicle entries: OnSwitchTojetMode, for
    // one, runs ConvertToGroundBike. Follow the table, not the names, when tracing a button.
    link(on, GpUiManager::OnSwitchToRobotMode, this, &M::ConverToRobot);
    link(on, GpUiManager::OnSwitchTojetMode, this, &M::ConvertToGroundBike);
    link(on, GpUiManager::OnFlyingCarMode, this, &M::FlyingBikeActive);
    link(on, GpUiManager::OnGroundCarMode, this, &M::GroundCarActive);
    link(on, GpUiManager::OnBoost, this, &M::BoostActive);
    link(on, GpUiManager::OnBoostDeactive, this, &M::BoostDeActive);
}

void GamePlayManager::onEnable() {
    wire(true);
    // Applies the HUD's pause state at once, so enemies need not wait for the first update() to be
    // held.
    levelFlow_.holdEnemyFire();
}
void GamePlayManager::onDisable() {
    wire(false);
    // The hold is lifted here because update() no longer runs to do it. A manager disabled while
    // the HUD is paused, as on a restart from the pause dialog, would otherwise leave the enemies
    // held.
    kits::EnemyAI::setAllHoldFire(false);
    kits::EnemyPlane::setAllHoldOff(false);
}

void GamePlayManager::start() {
    setActive(dummyenv, false);
    // The opening scene plays before the objective: nothing to steer yet.
    if (GpUiManager* hud = gpUiManager.get(); hud && hud->isGamePaused) hud->HoldControlSetsUntilObjective();
    // Unarmed and with no tally until the level hands out weapons and a count.
    if (GpUiManager* hud = gpUiManager.get()) {
        hud->ShowWeaponControls(false);
        // A total already above zero at this point, say 5, keeps the tally visible; the default of
        // 0 hides it.
        hud->ShowEnemyTally(totalEnemiesToKill > 0);
    }
    if (SoundManager* s = SoundManager::instance()) s->SetGp(true);
    // Shows 0/0 on levels that never announce a count.
    weapons_.startEnemyBarRefresh(10.0f);
    // The pairing is easy to swap by mistake: the flying bike's clip player comes from
    // convertedBike, the robot-bike one from transferRobo. The lookup sits in start(), so nothing
    // that runs in awake() or onEnable() can count on these two.
    convertedFlyingbikeAnim = clipPlayerOnFirstChild(convertedBike);
    convertedRoboBikeAnim = clipPlayerOnFirstChild(transferRobo);
    setActive(map, true);
    // Comes after the clip players are looked up, so the vehicles part starts with those fields
    // already settled.
    vehicles_.startLevelControls();
}

void GamePlayManager::update() {
    vehicles_.smooth_camera_move();
    // Worked out afresh from hud->isGamePaused each frame, so closing a dialog frees the enemies
    // at the next update. Without a HUD the hold is false and enemies act freely.
    levelFlow_.holdEnemyFire();
    // Hands the controller a new input whose holdAxes mirrors the pause flag. If the HUD or the
    // controller is missing nothing is handed over, so the controller keeps its last input.
    onFoot_.handRobotInput();
}

void GamePlayManager::SetTexture() {
    // Each list is checked on its own: with four body textures but only three bike textures, robot
    // 3 changes the body and leaves the bike as it is.
    setTextureFor(bikeMat, bikeTexture);
    setTextureFor(robotBody, robotBodyTexture);
}

// Static, so callers need no reference to the manager. With no live manager the kill is dropped
// without being counted.
void GamePlayManager::EnemyDied() {
    if (GamePlayManager* manager = instance.get()) manager->EnemyKilled();
}

// The handlers the events and the scene bindings reach, each handed to its part.
void GamePlayManager::SetPickUpPosition(ScenePoint p) { levelFlow_.SetPickUpPosition(p); }
// The type is kept on the manager and also passed to the HUD; without a HUD the stored value is
// still updated.
void GamePlayManager::SetLevelType(int type) { levelFlow_.SetLevelType(type); }
void GamePlayManager::SetLevelObjectiveText(const std::string& text) { levelFlow_.SetLevelObjectiveText(text); }
// Does nothing unless both the player and the point exist. The robot is moved in every start
// group, and the ground bike as well when the current rules start the level on the bike.
void GamePlayManager::SetStartPosition(ScenePoint p) { levelFlow_.SetStartPosition(p); }
void GamePlayManager::ShowControls(GameObject* dialogueReference) { levelFlow_.ShowControls(dialogueReference); }
void GamePlayManager::ShowLevelObjective() { levelFlow_.ShowLevelObjective(); }
void GamePlayManager::LevelCompleteHandler() { levelFlow_.LevelCompleteHandler(); }
void GamePlayManager::TutuorialEnd() { levelFlow_.TutuorialEnd(); }
// Next and restart run the same reload of the GamePlay scene, loading screen first. The manager
// itself does not record which one was pressed.
void GamePlayManager::OnNextPressed() { levelFlow_.OnNextPressed(); }
void GamePlayManager::OnRestartPressed() { levelFlow_.OnRestartPressed(); }
// Passes the value to the HUD only. Enemies and robot input follow hud->isGamePaused at the next
// update(), not this call.
void GamePlayManager::SetGamePaused(bool value) { levelFlow_.SetGamePaused(value); }

void GamePlayManager::ConvertToGroundBike() { vehicles_.ConvertToGroundBike(); }
void GamePlayManager::ConverToRobot() { vehicles_.ConverToRobot(); }
void GamePlayManager::FlyingBikeActive() { vehicles_.FlyingBikeActive(); }
void GamePlayManager::GroundCarActive() { vehicles_.GroundCarActive(); }
void GamePlayManager::BoostActive() { vehicles_.BoostActive(); }
void GamePlayManager::BoostDeActive() { vehicles_.BoostDeActive(); }
void GamePlayManager::upClicked(bool down) { vehicles_.upClicked(down); }
void GamePlayManager::downClicked(bool down) { vehicles_.downClicked(down); }
// Writes the shared field directly instead of going through the vehicles part. downCheck starts
// out false.
void GamePlayManager::SetAltitudeHeld(bool held) { downCheck = held; }
void GamePlayManager::smooth_camera_move() { vehicles_.smooth_camera_move(); }
// With robotOnScreen() this decides who answers a control. The pick-up button goes to the vehicle
// only when the robot is off screen and a vehicle is on it; in every other case, including neither
// on screen, it goes to the robot's controller.
GameObject* GamePlayManager::vehicleOnScreen() const { return vehicles_.vehicleOnScreen(); }
bool GamePlayManager::robotOnScreen() const { return vehicles_.robotOnScreen(); }

void GamePlayManager::SetEnemiesToKill(int enemyCount) { weapons_.SetEnemiesToKill(enemyCount); }
void GamePlayManager::ShowWeaponary() { weapons_.ShowWeaponary(); }
void GamePlayManager::OnFirePressed(bool check) { weapons_.OnFirePressed(check); }
void GamePlayManager::OnRocketFirePressed() { weapons_.OnRocketFirePressed(); }
void GamePlayManager::OnVehicleRocket() { weapons_.OnVehicleRocket(); }
void GamePlayManager::OnFireDown() { weapons_.OnFireDown(); }
// Also called when the robot is put away for a vehicle, so it has to cope with a release that no
// press came before.
void GamePlayManager::OnFireUp() { weapons_.OnFireUp(); }
void GamePlayManager::OnEquipWeaponPressed() { weapons_.OnEquipWeaponPressed(); }
void GamePlayManager::SetRocketButton(bool check) { weapons_.SetRocketButton(check); }
void GamePlayManager::GunBulletsFired(GameObject* enemy) { weapons_.GunBulletsFired(enemy); }
void GamePlayManager::RocketFired(GameObject* enemy, HomingMissile_Launcher* missile) { weapons_.RocketFired(enemy, missile); }
void GamePlayManager::SetYAxis(int minY, int maxY) { weapons_.SetYAxis(minY, maxY); }
void GamePlayManager::EnemyKilled() { weapons_.EnemyKilled(); }
std::string GamePlayManager::enemyBarText() const { return weapons_.enemyBarText(); }

void GamePlayManager::ConsumePlayerHealth(float damage) { health_.ConsumePlayerHealth(damage); }
void GamePlayManager::NormalizedHealthLeft(float healthLeft) { health_.NormalizedHealthLeft(healthLeft); }
void GamePlayManager::ShowWarning() { health_.ShowWarning(); }
void GamePlayManager::CancelWarning() { health_.CancelWarning(); }
void GamePlayManager::OnRobotDied() { health_.OnRobotDied(); }
void GamePlayManager::JethealthBar() { health_.JethealthBar(); }

void GamePlayManager::OnFlyPressed() { onFoot_.OnFlyPressed(); }
// Only asks the controller to stop. The HUD's flying flag is left alone until the
// RobotFlyingStopped report comes in.
void GamePlayManager::StopRobotFlying() { onFoot_.StopRobotFlying(); }
void GamePlayManager::RobotFlyingStopped() { onFoot_.RobotFlyingStopped(); }
void GamePlayManager::SetFlying(bool value) { onFoot_.SetFlying(value); }
// The routine runs on the manager, waits 0.1 seconds and then flips the fly input. It fetches the
// controller after the wait, so a robot that has gone by then is simply skipped.
void GamePlayManager::flyHandler() { onFoot_.flyHandler(); }
void GamePlayManager::OnPickUpPressed() { onFoot_.OnPickUpPressed(); }
// What happens depends on the body on screen. The robot is moved to the pick-up point and turned
// to match it; an active ground bike stays where it is, takes the point's rotation and is parked;
// failing that, an active jet has its flight speed set to 0. The HUD's pick-up step runs first in
// all cases, and a missing point leaves the bike's own rotation.
void GamePlayManager::OnPickingPosition() { onFoot_.OnPickingPosition(); }
void GamePlayManager::OnDropingPosition() { onFoot_.OnDropingPosition(); }
void GamePlayManager::HasPickedUpPerson() { onFoot_.HasPickedUpPerson(); }
// Stops the robot's movement through its controller; the HUD's stick is not touched. The HUD, the
// tutorial and RobotLeaving all rely on it.
void GamePlayManager::DisableJoyStick() { onFoot_.DisableJoyStick(); }
// The dust is switched on at once and off again by a routine 0.5 seconds later, while the camera
// shakes with an intensity of 0.2.
void GamePlayManager::OnLandingEffect() { onFoot_.OnLandingEffect(); }
// Releases fire, stops movement, then sets the HUD's flying flag to false outright rather than
// reading PlayerState, which may still hold the old state. Call it while the robot's controller is
// still there to be stopped.
void GamePlayManager::RobotLeaving() { onFoot_.RobotLeaving(); }

} // namespace iw::game

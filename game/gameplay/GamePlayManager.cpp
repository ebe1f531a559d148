#include "game/gameplay/GamePlayManager.h"
#include "game/core/GameConstants.h"
#include "game/levels/LevelHandler.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/ObjectiveDialogueHandler.h"
#include "game/ui/LevelEndHandler.h"
#include "game/ui/PauseHandler.h"
#include "game/ui/SoundManager.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "kits/camera_shake/CameraShake.h"

namespace iw::game {
namespace {
using M = GamePlayManager;

// One call serves both directions, so enabling and disabling always touch the same handlers.
template <class... A>
void link(bool on, Event<A...>& event, M* self, void (M::*handler)(A...)) {
    if (on) event.subscribe(self, handler);
    else event.unsubscribe(self, handler);
}

void setActive(const Ref<GameObject>& ref, bool on) {
    if (GameObject* o = ref.get()) o->setActive(on);
}

ClipPlayer* clipPlayerOnFirstChild(const Ref<GameObject>& ref) {
    GameObject* o = ref.get();
    if (!o || o->transform().childCount() == 0) return nullptr;
    return o->transform().getChild(0).gameObject().getComponent<ClipPlayer>();
}

void setTextureFor(const std::shared_ptr<Material>& material, const std::vector<std::shared_ptr<Texture>>& textures) {
    const int robot = GameConstants::currentRobot;
    if (!material || robot < 0 || static_cast<size_t>(robot) >= textures.size()) return;
    material->setMainTexture(textures[static_cast<size_t>(robot)]);
}
} // namespace

static const auto reg = registerComponent<GamePlayManager>("GamePlayManager", [](TypeBuilder<GamePlayManager>& t) {
    t.field("myPlayer", &M::myPlayer)
        .field("playerCam", &M::playerCam)
        .field("camObj", &M::camObj)
        .field("dustParticles", &M::dustParticles)
        .field("gpUiManager", &M::gpUiManager)
        .field("fire", &M::fire)
        .field("rocket", &M::rocket)
        .field("levelHandler", &M::levelHandler)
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
        .field("flyingConversionButtons", &M::flyingConversionButtons)
        .field("robocarConversionButtons", &M::robocarConversionButtons)
        .field("dummyenv", &M::dummyenv)
        .field("downCheck", &M::downCheck);
    t.op("SetLevelType", &M::SetLevelType)
        .op("ShowWeaponary", &M::ShowWeaponary)
        .op("SetEnemiesToKill", &M::SetEnemiesToKill)
        .op("DisableJoyStick", &M::DisableJoyStick)
        .op("ShowLevelObjective", &M::ShowLevelObjective)
        .op("LevelCompleteHandler", &M::LevelCompleteHandler)
        .op("TutuorialEnd", &M::TutuorialEnd)
        .op("OnNextPressed", &M::OnNextPressed)
        .op("OnRestartPressed", &M::OnRestartPressed)
        .op("SetGamePaused", &M::SetGamePaused)
        .op("SetTexture", &M::SetTexture);
});

void GamePlayManager::awake() {
    setActive(dummyEnv, false);
    if (!instance) instance = this;
    if (GameObject* cam = playerCam.get()) camObj = cam->getComponent<CameraShake>();
    SetTexture();
}

// The table, in the order handlers are added; disabling removes exactly these.
void GamePlayManager::wire(bool on) {
    link(on, LevelHandler::SetPickUpPosition, this, &M::SetPickUpPosition);
    link(on, LevelHandler::SetLevelType, this, &M::SetLevelType);
    link(on, LevelHandler::SetLevelObjectiveText, this, &M::SetLevelObjectiveText);
    link(on, LevelHandler::ShowWeaponary, this, &M::ShowWeaponary);
    link(on, LevelHandler::SetStartPosition, this, &M::SetStartPosition);
    link(on, LevelHandler::SetEnemiesToKill, this, &M::SetEnemiesToKill);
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
    link(on, ObjectiveDialogueHandler::ShowControls, this, &M::ShowControls);
    link(on, PauseHandler::ShowGameControls, this, &M::ShowControls);
    link(on, PauseHandler::OnRestartPressed, this, &M::OnRestartPressed);
    link(on, LevelEndHandler::OnNextPressed, this, &M::OnNextPressed);
    link(on, LevelEndHandler::OnRestartPressed, this, &M::OnRestartPressed);
    link(on, GpUiManager::OnSwitchToRobotMode, this, &M::ConverToRobot);
    link(on, GpUiManager::OnSwitchTojetMode, this, &M::ConvertToGroundBike);
    link(on, GpUiManager::OnFlyingCarMode, this, &M::FlyingBikeActive);
    link(on, GpUiManager::OnGroundCarMode, this, &M::GroundCarActive);
    link(on, GpUiManager::OnBoost, this, &M::BoostActive);
    link(on, GpUiManager::OnBoostDeactive, this, &M::BoostDeActive);
}

void GamePlayManager::onEnable() { wire(true); }
void GamePlayManager::onDisable() { wire(false); }

void GamePlayManager::start() {
    setActive(dummyenv, false);
    if (SoundManager* s = SoundManager::instance()) s->SetGp(true);
    // Shows 0/0 on levels that never announce a count.
    startCoroutine(refreshEnemyBar(10.0f));
    convertedFlyingbikeAnim = clipPlayerOnFirstChild(convertedBike);
    convertedRoboBikeAnim = clipPlayerOnFirstChild(transferRobo);
    setActive(map, true);
    startCoroutine(conversionButtonsSetUp());
}

void GamePlayManager::update() { smooth_camera_move(); }

void GamePlayManager::smooth_camera_move() {
    GameObject* cam = jetcam.get();
    GameObject* holder = downCheck ? jet.get() : jetParent.get();
    if (!cam || !holder) return;
    if (cam->transform().parent() != &holder->transform()) cam->transform().setParent(&holder->transform());
}

// Each level group starts with its own controls; the conversion buttons come once the opening
// scene has had its time.
Routine GamePlayManager::conversionButtonsSetUp() {
    const int level = GameConstants::currentLevel;
    switch (level) {
    case 2: case 4: case 6: case 9:
        if (GpUiManager* hud = gpUiManager.get()) hud->JetControlsActive();
        if (level != 6) // the flying body is unarmed there
            for (Ref<GameObject>* o : {&fire, &rocket, &jetGun1, &jetGun2, &jetGun3}) setActive(*o, false);
        setActive(playerCam, false);
        break;
    case 10: case 11: case 12: case 13: case 14:
        co_await WaitForSeconds(level == 12 ? 2.0 : 12.0);
        setActive(flyingConversionButtons, true);
        setActive(playerCam, false);
        if (GpUiManager* hud = gpUiManager.get()) hud->RccControlsActive();
        break;
    default:
        co_await WaitForSeconds(12.0);
        setActive(playerCam, true);
        setActive(robocarConversionButtons, true);
        break;
    }
}

std::string GamePlayManager::enemyBarText() const {
    return std::to_string(enemiesKilledSoFar) + "/" + std::to_string(totalEnemiesToKill);
}

Routine GamePlayManager::refreshEnemyBar(float delay) {
    co_await WaitForSeconds(delay);
    if (GpUiManager* hud = gpUiManager.get()) hud->UpdateEnemyBar(enemyBarText());
}

void GamePlayManager::SetPickUpPosition(ScenePoint pickingPosition) { pickingUpPosition = pickingPosition; }

void GamePlayManager::SetLevelType(int type) {
    currentLevelType = type;
    if (GpUiManager* hud = gpUiManager.get()) hud->SetLevelType(type);
}

void GamePlayManager::SetLevelObjectiveText(const std::string& objectiveText) {
    if (GpUiManager* hud = gpUiManager.get()) hud->ShowObjectiveDialogue(objectiveText);
}

void GamePlayManager::SetStartPosition(ScenePoint startPosition) {
    GameObject* player = myPlayer.get();
    GameObject* point = startPosition.get();
    if (!player || !point) return;
    player->transform().setPosition(point->transform().position());
    player->transform().setRotation(point->transform().rotation());
}

void GamePlayManager::SetEnemiesToKill(int enemyCount) {
    totalEnemiesToKill = enemyCount;
    startCoroutine(refreshEnemyBar(0.0f));
}

// These reach the robot's body, weapons and flight model, which are not in the game yet: the
// HUD's buttons are heard, and do nothing more until those components are.
void GamePlayManager::ShowWeaponary() {}
void GamePlayManager::OnFlyPressed() {}
void GamePlayManager::OnFirePressed(bool) {}
void GamePlayManager::OnEquipWeaponPressed() {}
void GamePlayManager::OnRocketFirePressed() {}
void GamePlayManager::OnPickUpPressed() {}
void GamePlayManager::DisableJoyStick() {}
void GamePlayManager::StopRobotFlying() {}
void GamePlayManager::ShowWarning() {}
void GamePlayManager::CancelWarning() {}
void GamePlayManager::OnRobotDied() {}
void GamePlayManager::ConverToRobot() {}
void GamePlayManager::ConvertToGroundBike() {}
void GamePlayManager::FlyingBikeActive() {}
void GamePlayManager::GroundCarActive() {}
void GamePlayManager::BoostActive() {}
void GamePlayManager::BoostDeActive() {}

void GamePlayManager::ShowControls(GameObject* dialogueReference) {
    if (GpUiManager* hud = gpUiManager.get()) hud->ShowControls(dialogueReference);
}

// The text comes back through SetLevelObjectiveText and reopens the dialog.
void GamePlayManager::ShowLevelObjective() {
    if (LevelHandler* handler = levelHandler.get()) handler->SetObjectiveText();
}

void GamePlayManager::LevelCompleteHandler() {
    if (GpUiManager* hud = gpUiManager.get()) hud->ShowLevelCompleteDialogue();
}

// The tutorial ends its level by other means.
void GamePlayManager::TutuorialEnd() {}

// Where the new scene goes is fixed by the flags the dialog set before raising the event.
void GamePlayManager::OnNextPressed() { reloadGamePlay(); }
void GamePlayManager::OnRestartPressed() { reloadGamePlay(); }

void GamePlayManager::reloadGamePlay() {
    if (GpUiManager* hud = gpUiManager.get()) hud->ShowLoading();
    if (Engine* engine = Engine::instance()) engine->loadScene("GamePlay");
}

void GamePlayManager::SetGamePaused(bool value) {
    if (GpUiManager* hud = gpUiManager.get()) hud->SetGamePaused(value);
}

void GamePlayManager::SetTexture() {
    setTextureFor(bikeMat, bikeTexture);
    setTextureFor(robotBody, robotBodyTexture);
}

} // namespace iw::game

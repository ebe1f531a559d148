#include "game/gameplay/GamePlayManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameManager.h"
#include "game/gameplay/BikeGun.h"
#include "game/gameplay/HeroControllerExtension.h"
#include "game/gameplay/HomingMissile_Launcher.h"
#include "game/gameplay/LauncherMechanics_Handler.h"
#include "game/gameplay/MiniGun_FireScript_Handler.h"
#include "game/levels/AccidentHandler.h"
#include "game/levels/AmbulanceHandler.h"
#include "game/levels/DamageManager.h"
#include "game/levels/DropPerson.h"
#include "game/levels/FinalSpotHandler.h"
#include "game/levels/HiestHandler.h"
#include "game/levels/LevelHandler.h"
#include "game/levels/PersonHitHandler.h"
#include "game/levels/PersonSwitchingHandler.h"
#include "game/levels/petrolPumpBlastHandler.h"
#include "game/levels/PickUpHandler.h"
#include "game/levels/PlayerController.h"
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
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "kits/camera_shake/CameraShake.h"
#include "kits/enemy/EnemyAI.h"
#include "kits/enemy/EnemyAttack.h"
#include "kits/enemy/EnemyDamage.h"
#include "kits/flight/EnemyPlane.h"
#include "kits/minimap/MiniMap.h"
#include "kits/motorbike/BikeFollowCamera.h"
#include "kits/motorbike/FlyingBikeController.h"
#include "kits/motorbike/MotorbikeController.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/render/PostProcessProfile.h"
#include "kits/locomotion/HeroCamera.h"
#include "kits/locomotion/HeroCtrl.h"

namespace iw::game {
namespace {
using M = GamePlayManager;

// One call serves both directions, so enabling and disabling always touch the same handlers.
template <class... A>
void link(bool on, Event<A...>& event, M* self, void (M::*handler)(A...)) {
    if (on) event.subscribe(self, handler);
    else event.unsubscribe(self, handler);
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
    if (!instance) instance = this;
    if (GameObject* player = myPlayer.get()) {
        playerController = player->getComponent<kits::HeroCtrl>();
        playerControllerExtension = player->getComponent<HeroControllerExtension>();
        // The orbit camera may sit elsewhere in the scene; the controller knows its own.
        kits::HeroCtrl* c = playerController.get();
        playerCamera = c && c->robotCamera ? c->robotCamera.get() : player->getComponentInChildren<kits::HeroCamera>(true);
    }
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
    link(on, AccidentHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, HiestHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, petrolPumpBlastHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, PersonHitHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, AmbulanceHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, RoofTopFireHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, TriosLevelHandler::ShowLevelObjective, this, &M::ShowLevelObjective);
    link(on, level_complete::LevelCompleteHandler, this, &M::LevelCompleteHandler);
    link(on, Spy_Office_Level::LevelCompleteHandler, this, &M::LevelCompleteHandler);
    link(on, capture_picture::LevelCompleteHandler, this, &M::LevelCompleteHandler);
    link(on, FinalSpotHandler::LevelCompleteHandler, this, &M::LevelCompleteHandler);
    link(on, Plant_Bomb::LevelCompleteHandler, this, &M::LevelCompleteHandler);
    link(on, kits::EnemyDamage::EnemyKilled, this, &M::EnemyKilled);
    link(on, LevelEndHandler::OnNextPressed, this, &M::OnNextPressed);
    link(on, LevelEndHandler::OnRestartPressed, this, &M::OnRestartPressed);
    link(on, kits::HeroCtrl::RobotFlyingStopped, this, &M::RobotFlyingStopped);
    link(on, PauseHandler::ShowGameControls, this, &M::ShowControls);
    link(on, PauseHandler::OnRestartPressed, this, &M::OnRestartPressed);
    link(on, TutorialHandler::LevelCompleteHandler, this, &M::TutuorialEnd);
    link(on, TutorialHandler::DisableJoyStick, this, &M::DisableJoyStick);
    link(on, TriosLevelHandler::SetPickUpPosition, this, &M::SetPickUpPosition);
    link(on, DropPerson::OnDropingPosition, this, &M::OnDropingPosition);
    link(on, GpUiManager::OnSwitchToRobotMode, this, &M::ConverToRobot);
    link(on, GpUiManager::OnSwitchTojetMode, this, &M::ConvertToGroundBike);
    link(on, GpUiManager::OnFlyingCarMode, this, &M::FlyingBikeActive);
    link(on, GpUiManager::OnGroundCarMode, this, &M::GroundCarActive);
    link(on, GpUiManager::OnBoost, this, &M::BoostActive);
    link(on, GpUiManager::OnBoostDeactive, this, &M::BoostDeActive);
}

void GamePlayManager::onEnable() {
    wire(true);
    holdEnemyFire();
}
void GamePlayManager::onDisable() {
    wire(false);
    kits::EnemyAI::setAllHoldFire(false);
    kits::EnemyPlane::setAllHoldOff(false);
}

// Enemies wait while the HUD is not running: behind the objective dialog, a pause or the end.
void GamePlayManager::holdEnemyFire() {
    GpUiManager* hud = gpUiManager.get();
    kits::EnemyAI::setAllHoldFire(hud && hud->isGamePaused);
    kits::EnemyPlane::setAllHoldOff(hud && hud->isGamePaused);
}

void GamePlayManager::start() {
    setActive(dummyenv, false);
    // The opening scene plays before the objective: nothing to steer yet.
    if (GpUiManager* hud = gpUiManager.get(); hud && hud->isGamePaused) hud->HoldControlSetsUntilObjective();
    // Unarmed and with no tally until the level hands out weapons and a count.
    if (GpUiManager* hud = gpUiManager.get()) {
        hud->ShowWeaponControls(false);
        hud->ShowEnemyTally(totalEnemiesToKill > 0);
    }
    if (SoundManager* s = SoundManager::instance()) s->SetGp(true);
    // Shows 0/0 on levels that never announce a count.
    startCoroutine(refreshEnemyBar(10.0f));
    convertedFlyingbikeAnim = clipPlayerOnFirstChild(convertedBike);
    convertedRoboBikeAnim = clipPlayerOnFirstChild(transferRobo);
    setActive(map, true);
    startCoroutine(conversionButtonsSetUp());
}

void GamePlayManager::update() {
    smooth_camera_move();
    holdEnemyFire();
    holdRobotInput();
}

// Keys and pads reach the robot directly: they too wait for the objective's OK (and a pause).
void GamePlayManager::holdRobotInput() {
    kits::HeroCtrl* c = playerController.get();
    GpUiManager* hud = gpUiManager.get();
    if (!c || !hud) return;
    const bool hold = hud->isGamePaused;
    if (hold && c->readAxes) c->h = c->v = 0.0f;
    c->readAxes = !hold;
}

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
    // Level 9 opens with a flight shot but is played by the robot on foot, which flies.
    case 2: case 4: case 6:
        if (GpUiManager* hud = gpUiManager.get()) hud->JetControlsActive();
        if (level != 6) // the flying body is unarmed there
            for (Ref<GameObject>* o : {&fire, &rocket, &jetGun1, &jetGun2, &jetGun3}) setActive(*o, false);
        setActive(playerCam, false);
        break;
    case 10: case 11: case 12: case 13: case 14: {
        const double setUpAt = level == 12 ? 2.0 : 12.0;
        // The bike levels show only the bike's set, from the bike's arrival; the take-off is
        // not offered before there is a bike to take off (level 12's bike comes after 11 s).
        if (level >= 11 && level <= 13) {
            if (GpUiManager* hud = gpUiManager.get()) hud->RobotControlsHide();
            double waited = 0.0;
            while (!(groundBike && groundBike->activeInHierarchy())) {
                co_await NextFrame();
                waited += Time::deltaTime();
            }
            if (GpUiManager* hud = gpUiManager.get()) hud->RccControlsActive();
            if (waited < setUpAt) co_await WaitForSeconds(setUpAt - waited);
        } else {
            co_await WaitForSeconds(setUpAt);
        }
        // 10 and 14 start on foot and turn into the bike with buttons of their own: a robot
        // still on foot keeps its camera and controls.
        if ((level == 10 || level == 14) && !(groundBike && groundBike->activeInHierarchy())) break;
        setActive(flyingConversionButtons, true);
        setActive(playerCam, false);
        if (GpUiManager* hud = gpUiManager.get()) hud->RccControlsActive();
        break;
    }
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
    GpUiManager* hud = gpUiManager.get();
    if (!hud) co_return;
    hud->UpdateEnemyBar(enemyBarText());
    // "0/0" or "1/0" says nothing: a level without a count to reach has no tally.
    hud->ShowEnemyTally(totalEnemiesToKill > 0);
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
    if (kits::HeroCamera* camera = playerCamera.get()) camera->snap(); // behind the new facing
    // Levels that start on the bike start it where the level starts, not where it was parked.
    if (GameManager::groupOf(GameConstants::currentLevel) != GameManager::Group::Bike) return;
    if (GameObject* bike = groundBike.get()) {
        if (auto* ride = bike->getComponent<kits::MotorbikeController>()) ride->PlaceAt(point->transform().position(), point->transform().rotation());
        else bike->transform().setPositionAndRotation(point->transform().position(), point->transform().rotation());
        if (GameObject* cam = bikeCamera.get())
            if (auto* follow = cam->getComponent<kits::BikeFollowCamera>()) follow->snap();
    }
}

void GamePlayManager::SetEnemiesToKill(int enemyCount) {
    totalEnemiesToKill = enemyCount;
    startCoroutine(refreshEnemyBar(0.0f));
}

// The extension's weapon objects, in the order the robot draws them.
void GamePlayManager::ShowWeaponary() {
    if (GpUiManager* hud = gpUiManager.get()) hud->ShowWeaponControls(true);
    setActive(bikeWeapons, true);
    HeroControllerExtension* extension = playerControllerExtension.get();
    if (!extension) return;
    for (Ref<GameObject>* weapon : {&extension->miniGun, &extension->miniGun2, &extension->rocketLauncher})
        setActive(*weapon, true);
}

// Fire and rocket act on the body on screen: the robot's guns, or the vehicle's.
void GamePlayManager::OnFirePressed(bool check) {
    if (GameObject* v = vehicleOnScreen()) {
        if (auto* gun = v->getComponentInChildren<BikeGun>()) gun->Fire(check);
        return;
    }
    for (Ref<MiniGun_FireScript_Handler>* gun : {&miniGunFireHandler, &miniGunFireHandler2})
        if (MiniGun_FireScript_Handler* g = gun->get()) g->fireButton_State(check);
}

void GamePlayManager::OnRocketFirePressed() {
    if (vehicleOnScreen()) {
        OnVehicleRocket();
        return;
    }
    // The jet levels fire their own rockets; the robot's launcher is put away with the robot.
    if (!robotOnScreen()) return;
    if (LauncherMechanics_Handler* launcher = rocketLauncherHandler.get()) launcher->rocketLauncher_Clicked();
}

void GamePlayManager::OnVehicleRocket() {
    if (GameObject* v = vehicleOnScreen())
        if (auto* gun = v->getComponentInChildren<BikeGun>()) gun->Rocket();
}

namespace {
void playBarrels(const Ref<ClipPlayer>& gun, const char* clip) {
    if (ClipPlayer* p = gun.get()) {
        p->setSpeed(clip, 5.0f);
        p->play(clip);
    }
}
} // namespace

void GamePlayManager::OnFireDown() {
    // One wind-up at a time: a second press would leave the first one's handle lost and its
    // guns firing after the release.
    if (fireCo) stopCoroutine(fireCo);
    fireCo = startCoroutine(fireDelay());
}

Routine GamePlayManager::fireDelay() {
    playBarrels(Gun, "gun_open");
    playBarrels(Gun1, "gun_open");
    co_await WaitForSeconds(0.7);
    OnFirePressed(true);
}

void GamePlayManager::OnFireUp() {
    log::info("OnFireUp");
    if (fireCo) stopCoroutine(fireCo);
    OnFirePressed(false);
    playBarrels(Gun, "gun_close");
    playBarrels(Gun1, "gun_close");
}

void GamePlayManager::SetRocketButton(bool check) {
    if (GpUiManager* hud = gpUiManager.get()) hud->setRocketLauncherButton(check);
}

namespace {
void damageEnemy(GameObject* enemy, float amount, GameObject* player) {
    auto* damage = enemy ? enemy->getComponent<kits::EnemyDamage>() : nullptr;
    if (!damage) return;
    damage->ApplyDamage(amount, glm::vec3(0.0f), glm::vec3(0.0f), player ? &player->transform() : nullptr, true, false,
                        nullptr, glm::vec3(0.0f));
}
} // namespace

void GamePlayManager::GunBulletsFired(GameObject* enemy) {
    damageEnemy(enemy, static_cast<float>(Random::range(3, 8)), myPlayer.get());
}

void GamePlayManager::RocketFired(GameObject* enemy, HomingMissile_Launcher* missile) {
    if (missile) missile->DestroyGameobject();
    damageEnemy(enemy, 2000.0f, myPlayer.get());
}

void GamePlayManager::SetYAxis(int minY, int maxY) {
    if (kits::HeroCamera* camera = playerCamera.get()) camera->SetPitchLimits(minY, maxY);
}

void GamePlayManager::EnemyKilled() {
    ++enemiesKilledSoFar;
    // A special level that announced a fixed number (the ring road's riders) ends on its last
    // kill like a regular one; waves that announce themselves keep the health-restore rule.
    LevelHandler* handler = levelHandler.get();
    const bool fixedTally = handler && handler->criminalsToKill > 0 && handler->criminalsToKill == totalEnemiesToKill;
    if (GameConstants::currentLevel <= GameConstants::TotalLevels || fixedTally) {
        startCoroutine(refreshEnemyBar(0.0f));
        if (enemiesKilledSoFar == totalEnemiesToKill && currentLevelType != 3) {
            Time::setTimeScale(0.3f);
            startCoroutine(endCamera());
            invoke("LevelCompleteHandler", 2.5f);
        }
        return;
    }
    if (enemiesKilledSoFar != totalEnemiesToKill) return;
    enemiesKilledSoFar = 0;
    HeroControllerExtension* extension = playerControllerExtension.get();
    if (!extension) return;
    extension->AddHealth(10.0f);
    if (GameConstants::currentLevel != 17) extension->AddHealth(10.0f);
}

void GamePlayManager::EnemyDied() {
    if (GamePlayManager* manager = instance.get()) manager->EnemyKilled();
}

// The flying bike's intake when it has one, else the jet of a jet level, which flies alone.
void GamePlayManager::JethealthBar() {
    DamageManager* intake = nullptr;
    if (GameObject* j = jet.get()) intake = j->getComponent<DamageManager>();
    if (!intake)
        if (PlayerController* p = gameObject().scene().findObjectOfType<PlayerController>()) intake = p->getComponent<DamageManager>();
    if (!intake || intake->HP <= 0.0f) return;
    if (ui::Image* bar = healthBarFiller.get()) bar->setFillAmount(bar->fillAmount() - 0.2f);
}

// The last kill in slow motion, seen from the jet's end camera when the jet is flying.
Routine GamePlayManager::endCamera() {
    if (GameObject* j = jet.get(); j && j->transform().childCount() > 8) j->transform().getChild(8).gameObject().setActive(true);
    setActive(jetcam, false);
    if (GpUiManager* hud = gpUiManager.get()) hud->JetControlsHide();
    co_await WaitForSeconds(0.2);
    Time::setTimeScale(0.6f);
    co_await WaitForSeconds(2.0);
    Time::setTimeScale(1.0f);
}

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

// The robot on foot. The kit switches flight a frame or more after a request, so the HUD's
// flying flag is set at once from the old state and again when the kit reports.
void GamePlayManager::OnFlyPressed() {
    kits::HeroCtrl* c = playerController.get();
    if (!c) return;
    if (c->PlayerState()) c->StopFlying();
    else c->StartFlying();
    SetFlying(c->PlayerState());
}

void GamePlayManager::StopRobotFlying() {
    if (kits::HeroCtrl* c = playerController.get()) c->StopFlying();
}

void GamePlayManager::RobotFlyingStopped() {
    if (kits::HeroCtrl* c = playerController.get()) SetFlying(c->PlayerState());
}

void GamePlayManager::SetFlying(bool value) {
    if (GpUiManager* hud = gpUiManager.get()) hud->SetFlying(value);
}

// Not started by code; a scene binding may use it for a one-off pulse of the fly input.
void GamePlayManager::flyHandler() { startCoroutine(flyPulse()); }

Routine GamePlayManager::flyPulse() {
    co_await WaitForSeconds(0.1);
    if (kits::HeroCtrl* c = playerController.get()) {
        c->doFly = !c->doFly;
        SetFlying(c->PlayerState());
    }
}

// The kit acts on the rising edge of its combat input; 0.1 s is long enough for it to see it.
void GamePlayManager::OnEquipWeaponPressed() {
    kits::HeroCtrl* c = playerController.get();
    if (!c) return;
    c->doCombat = !c->doCombat;
    startCoroutine(equipWeaponHandler());
}

Routine GamePlayManager::equipWeaponHandler() {
    co_await WaitForSeconds(0.1);
    if (kits::HeroCtrl* c = playerController.get()) c->doCombat = !c->doCombat;
}

void GamePlayManager::OnPickUpPressed() {
    if (!robotOnScreen() && vehicleOnScreen()) {
        carryOnVehicle();
        return;
    }
    if (kits::HeroCtrl* c = playerController.get()) c->PickUpPerson();
}

// The person climbs onto the vehicle: a passenger shows on both bike bodies, so they stay
// aboard through a take-off or a landing.
void GamePlayManager::carryOnVehicle() {
    for (const Ref<GameObject>* body : {&groundBike, &jet})
        if (GameObject* b = body->get())
            if (Transform* seat = b->transform().find("Passenger")) seat->gameObject().setActive(true);
    if (GameObject* j = jet.get(); j && j->activeInHierarchy()) setFlightSpeed(20.0f);
    if (GameObject* b = groundBike.get())
        if (auto* ride = b->getComponent<kits::MotorbikeController>()) ride->parked = false;
    if (auto* persons = gameObject().scene().findObjectOfType<PersonSwitchingHandler>()) persons->SwitchPersons();
    HasPickedUpPerson();
}

// The robot has reached the person: it is stood where the pick-up clip lines up with them, and
// the pick-up button comes up.
void GamePlayManager::OnPickingPosition() {
    if (GpUiManager* hud = gpUiManager.get()) hud->ManagePickUp();
    if (!robotOnScreen()) {
        // A vehicle waits at the person, facing the way the point gives, for the pick-up button.
        GameObject* point = pickingUpPosition.get();
        if (GameObject* bike = groundBike.get(); bike && bike->activeInHierarchy()) {
            if (auto* ride = bike->getComponent<kits::MotorbikeController>()) {
                ride->PlaceAt(bike->transform().position(), point ? point->transform().rotation() : bike->transform().rotation());
                ride->parked = true;
            }
        } else if (GameObject* j = jet.get(); j && j->activeInHierarchy()) {
            setFlightSpeed(0.0f);
        }
        return;
    }
    GameObject* player = myPlayer.get();
    GameObject* point = pickingUpPosition.get();
    if (player && point) {
        if (kits::HeroCtrl* c = playerController.get()) c->teleport(point->transform().position());
        else player->transform().setPosition(point->transform().position());
        player->transform().setRotation(point->transform().rotation());
    }
    if (kits::HeroCtrl* c = playerController.get()) SetFlying(c->PlayerState());
}

// An intermediate drop point needs nothing from the manager.
void GamePlayManager::OnDropingPosition() {}

void GamePlayManager::HasPickedUpPerson() {
    if (GpUiManager* hud = gpUiManager.get()) hud->HasPickedUp();
}

void GamePlayManager::DisableJoyStick() {
    if (kits::HeroCtrl* c = playerController.get()) c->h = c->v = 0.0f;
}

void GamePlayManager::OnLandingEffect() {
    log::info("ShakingCam");
    setActive(dustParticles, true);
    if (CameraShake* shake = camObj.get()) {
        shake->intensity = 0.2f;
        shake->shake();
    }
    startCoroutine(landingDust());
}

Routine GamePlayManager::landingDust() {
    co_await WaitForSeconds(0.5);
    setActive(dustParticles, false);
}

void GamePlayManager::ConsumePlayerHealth(float damage) {
    if (HeroControllerExtension* x = playerControllerExtension.get()) x->ApplyDamage(damage);
}

void GamePlayManager::NormalizedHealthLeft(float healthLeft) {
    if (GpUiManager* hud = gpUiManager.get()) hud->UpdateHealthBar(healthLeft);
}

// Further low-health reports do not restart the beep until the warning has been cancelled.
void GamePlayManager::ShowWarning() {
    if (GameConstants::isShowingWarning) return;
    GameConstants::isShowingWarning = true;
    if (SoundManager* s = SoundManager::instance()) s->PlayWarningBeepSound(true);
    // A beep-stop still pending from an earlier warning would cut this one short.
    stopCoroutine(warningBeepCo);
    warningBeepCo = startCoroutine(warningBeep());
}

Routine GamePlayManager::warningBeep() {
    co_await WaitForSeconds(10);
    if (SoundManager* s = SoundManager::instance()) s->PlayWarningBeepSound(false);
}

void GamePlayManager::CancelWarning() {
    GameConstants::isShowingWarning = false;
    if (SoundManager* s = SoundManager::instance()) s->PlayWarningBeepSound(false);
    SetTexture();
}

void GamePlayManager::OnRobotDied() {
    GameObject* player = myPlayer.get();
    GameObject* wreck = robotDeathScene.get();
    if (player && wreck) {
        wreck->transform().setPosition(player->transform().position());
        wreck->transform().setRotation(player->transform().rotation());
    }
    setActive(myPlayer, false);
    setActive(robotDeathScene, true);
    startCoroutine(robotDeath());
}

// Sparks over the wreck, then the robot powering down, then the fail dialog.
Routine GamePlayManager::robotDeath() {
    if (SoundManager* s = SoundManager::instance()) s->PlaySparkSound(true);
    co_await WaitForSeconds(3);
    if (SoundManager* s = SoundManager::instance()) {
        s->PlaySparkSound(false);
        s->PlayRobotOffSound(true);
    }
    setActive(flareParticles, false);
    co_await WaitForSeconds(1);
    if (SoundManager* s = SoundManager::instance()) s->PlayRobotOffSound(false);
    if (GpUiManager* hud = gpUiManager.get()) hud->ShowLevelFailDialogue();
}

// Vehicle modes. Which body is live is the mode; each change hides the old body, lets a
// transformation body play its clip for timeToTransform seconds, then brings out the new one.
namespace {
void playClip(ClipPlayer* player, const std::string& name, float speed) {
    if (!player) return;
    if (speed > 0.0f) player->setSpeed(name, speed);
    player->play(name);
}

void playSound(const Ref<AudioSource>& source) {
    if (AudioSource* a = source.get()) a->play();
}

void copyLocalPosition(const Ref<GameObject>& to, const Ref<GameObject>& from, glm::vec3 offset = glm::vec3(0.0f)) {
    GameObject* t = to.get();
    GameObject* f = from.get();
    if (t && f) t->transform().setLocalPosition(f->transform().localPosition() + offset);
}
} // namespace

kits::FlyingBikeController* GamePlayManager::flightController() const {
    GameObject* body = jet.get();
    return body ? body->getComponent<kits::FlyingBikeController>() : nullptr;
}

// The vehicle whose body is live, if any (the transformation bodies do not count).
GameObject* GamePlayManager::vehicleOnScreen() const {
    for (const Ref<GameObject>* body : {&groundBike, &jet})
        if (GameObject* b = body->get(); b && b->activeInHierarchy()) return b;
    return nullptr;
}

bool GamePlayManager::robotOnScreen() const {
    GameObject* p = myPlayer.get();
    return p && p->activeInHierarchy();
}

void GamePlayManager::RobotLeaving() {
    OnFireUp();
    DisableJoyStick();
    SetFlying(false);
}

void GamePlayManager::setFlightSpeed(float speed) {
    if (kits::FlyingBikeController* flight = flightController()) flight->forwardSpeed = speed;
}

void GamePlayManager::setMinimapTarget(const Ref<GameObject>& body) {
    if (kits::MiniMap* minimap = miniMapHandler.get()) minimap->target = body;
}

void GamePlayManager::ConvertToGroundBike() {
    if (!robotOnScreen()) return;
    RobotLeaving();
    setActive(carButton, false);
    if (GameObject* body = transferRobo.get())
        if (GameObject* player = myPlayer.get()) body->transform().setPosition(player->transform().position());
    if (GpUiManager* hud = gpUiManager.get()) hud->RobotControlsHide();
    setFlightSpeed(0.0f);
    setActive(transferRobo, true);
    playClip(convertedRoboBikeAnim.get(), "converttobike", 1.2f);
    playSound(robotConversionSound);
    setActive(myPlayer, false);
    startCoroutine(robotToGroundBike());
}

// The robot's camera watches the transformation and hands over to the bike's camera: turning
// it off with the robot left no camera at all, a black screen for the whole transformation.
Routine GamePlayManager::robotToGroundBike() {
    co_await WaitForSeconds(timeToTransform);
    setActive(playerCam, false);
    copyLocalPosition(groundBike, transferRobo);
    setActive(groundcarParent, true);
    setActive(transferRobo, false);
    setActive(groundBike, true);
    setActive(bikeCamera, true);
    if (GameObject* cam = bikeCamera.get())
        if (auto* follow = cam->getComponent<kits::BikeFollowCamera>()) {
            follow->target = groundBike;
            follow->snap();
        }
    setMinimapTarget(groundBike);
    if (GpUiManager* hud = gpUiManager.get()) hud->RccControlsActive();
    co_await WaitForSeconds(2.0);
    setActive(robotButton, true);
}

void GamePlayManager::ConverToRobot() {
    setActive(robotButton, false);
    if (GpUiManager* hud = gpUiManager.get()) hud->RccControlsHide();
    copyLocalPosition(transferRobo, groundBike);
    setActive(transferRobo, true);
    playClip(convertedRoboBikeAnim.get(), "converttorobot", 1.2f);
    playSound(robotConversionSound);
    setActive(groundcarParent, false);
    startCoroutine(groundBikeToRobot());
}

Routine GamePlayManager::groundBikeToRobot() {
    co_await WaitForSeconds(timeToTransform);
    copyLocalPosition(myPlayer, transferRobo);
    setActive(transferRobo, false);
    setActive(playerCam, true);
    setActive(myPlayer, true);
    setActive(bikeCamera, false);
    setMinimapTarget(myPlayer);
    if (GpUiManager* hud = gpUiManager.get()) hud->RobotControlsActive();
    co_await WaitForSeconds(2.0);
    setActive(carButton, true);
}

void GamePlayManager::FlyingBikeActive() {
    setActive(flyingcarActiveButton, false);
    copyLocalPosition(convertedBike, groundBike, glm::vec3(0.0f, 3.0f, 0.0f));
    if (GpUiManager* hud = gpUiManager.get()) hud->RccControlsHide();
    setFlightSpeed(0.0f);
    playSound(boostSound);
    setActive(convertedBike, true);
    playClip(convertedFlyingbikeAnim.get(), "StartFly", 0.0f);
    setActive(groundBike, false);
    startCoroutine(groundBikeToFlyingBike());
}

Routine GamePlayManager::groundBikeToFlyingBike() {
    co_await WaitForSeconds(timeToTransform);
    copyLocalPosition(jet, convertedBike);
    // It flies off the way the bike faced.
    if (GameObject* j = jet.get())
        if (GameObject* b = groundBike.get()) j->transform().setRotation(b->transform().rotation());
    setActive(jetParent, true);
    setActive(jetcam, true);
    setActive(bikeCamera, false);
    setActive(jet, true);
    setMinimapTarget(jet);
    setActive(convertedBike, false);
    if (GpUiManager* hud = gpUiManager.get()) hud->JetControlsActive();
    co_await WaitForSeconds(2.0);
    setActive(flyingcarDeActiveButton, true);
}

void GamePlayManager::GroundCarActive() {
    setActive(flyingcarDeActiveButton, false);
    if (GpUiManager* hud = gpUiManager.get()) hud->JetControlsHide();
    setFlightSpeed(0.0f);
    playSound(robotConversionSound);
    copyLocalPosition(convertedBike, jet);
    startCoroutine(flyingBikeToGroundBike());
}

// Its first step runs at once, inside the button's press.
Routine GamePlayManager::flyingBikeToGroundBike() {
    copyLocalPosition(groundBike, convertedBike);
    if (GameObject* b = groundBike.get())
        if (GameObject* j = jet.get()) b->transform().setRotation(j->transform().rotation());
    setActive(jet, false);
    setActive(convertedBike, true);
    playClip(convertedFlyingbikeAnim.get(), "CloseFly", 0.0f);
    // The flying bike's camera stays on the landing until the bike's own takes over (no black
    // screen in between).
    co_await WaitForSeconds(timeToTransform);
    setActive(jetcam, false);
    setActive(convertedBike, false);
    setActive(bikeCamera, true);
    setActive(groundBike, true);
    setMinimapTarget(groundBike);
    co_await WaitForSeconds(1.0);
    if (GpUiManager* hud = gpUiManager.get()) hud->RccControlsActive();
    co_await WaitForSeconds(1.0);
    setActive(flyingcarActiveButton, true);
}

void GamePlayManager::BoostActive() {
    if (GameObject* cam = jetcam.get())
        if (auto* profile = cam->getComponent<PostProcessProfile>()) profile->setChromaticAberration(true);
    setActive(boostParticles, true);
    playSound(boostSound);
    setFlightSpeed(150.0f);
}

// Back to cruising speed, whatever the speed was before the boost.
void GamePlayManager::BoostDeActive() {
    setActive(boostParticles, false);
    if (GameObject* cam = jetcam.get())
        if (auto* profile = cam->getComponent<PostProcessProfile>()) profile->setChromaticAberration(false);
    setFlightSpeed(20.0f);
}

void GamePlayManager::upClicked(bool down) {
    downCheck = down;
    if (down) startCoroutine(rise());
}

void GamePlayManager::downClicked(bool down) {
    downCheck = down;
    if (down) startCoroutine(descend());
}

// One step a frame while the button is held; letting go of either button stops both.
Routine GamePlayManager::rise() {
    for (;;) {
        co_await NextFrame();
        GameObject* body = jet.get();
        if (!downCheck || !body) co_return;
        smooth_camera_move();
        body->transform().setPosition(body->transform().position() + glm::vec3(0.0f, 0.4f, 0.0f));
    }
}

Routine GamePlayManager::descend() {
    for (;;) {
        co_await NextFrame();
        GameObject* body = jet.get();
        if (!downCheck || !body || body->transform().position().y <= -172.0f) co_return;
        smooth_camera_move();
        body->transform().setPosition(body->transform().position() - glm::vec3(0.0f, 0.2f, 0.0f));
    }
}

} // namespace iw::game

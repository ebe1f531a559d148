#pragma once
#include "game/gameplay/GamePlayHealth.h"
#include "game/gameplay/GamePlayLevelFlow.h"
#include "game/gameplay/GamePlayOnFoot.h"
#include "game/gameplay/GamePlayVehicles.h"
#include "game/gameplay/GamePlayWeapons.h"
#include "game/levels/LevelModel.h"

#include "engine/core/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iw {
class AudioSource;
class ClipPlayer;
class CameraShake;
struct Material;
class Texture;
namespace ui {
class Image;
}
namespace kits {
class FlyingBikeController;
class MiniMap;
} // namespace kits
} // namespace iw

namespace iw::kits {
class HeroCamera;
class HeroCtrl;
} // namespace iw::kits

namespace iw::game {

class GpUiManager;
class HeroControllerExtension;
class HomingMissile_Launcher;
class LauncherMechanics_Handler;
class LevelHandler;
class MiniGun_FireScript_Handler;

// Wires a level together: it listens to the level handler, the HUD and the dialogs and passes
// what they say on to the robot, the HUD and the level handler. It keeps the enemy tally.
// The scene data names this component and binds its fields and operations; the work is done
// by its parts (GamePlayLevelFlow, GamePlayVehicles, GamePlayWeapons, GamePlayHealth,
// GamePlayOnFoot), which read and write the fields here.
//
// Subscribed (enabled adds them in this order, disabled removes the same handlers): the level
// handler's six announcements and the robot battle's count and objective, the HUD's sixteen
// control events, the objective dialog's and the pause dialog's events, the level-end screen's
// two, the robot's health, pick-up and landing reports, the locomotion kit's flight report, the
// rocket launcher's, the mini-guns' and the missile's reports, the enemy kit's attacks and
// kills, the pick-up, drop and final-spot scripts, the rescue and city missions' objective
// requests, the police station's moved pick-up point, the bomb and pigeon missions and the
// tutorial.
class GamePlayManager : public Component {
public:
    // The manager of the current scene; a destroyed one (an earlier load) reads as empty.
    static inline Ref<GamePlayManager> instance;

    // Found at creation: the controller and its extension on myPlayer, the camera through it.
    Ref<kits::HeroCamera> playerCamera;
    Ref<kits::HeroCtrl> playerController;
    Ref<HeroControllerExtension> playerControllerExtension;
    Ref<GameObject> myPlayer;
    Ref<GameObject> playerCam;
    Ref<CameraShake> camObj; // found on playerCam at creation
    Ref<GameObject> dustParticles;
    Ref<MiniGun_FireScript_Handler> miniGunFireHandler;
    Ref<MiniGun_FireScript_Handler> miniGunFireHandler2;
    Ref<LauncherMechanics_Handler> rocketLauncherHandler;
    Ref<GpUiManager> gpUiManager;
    Ref<GameObject> fire;
    Ref<GameObject> rocket;
    Ref<LevelHandler> levelHandler;
    ScenePoint pickingUpPosition;
    int32_t totalEnemiesToKill = 0;
    int32_t enemiesKilledSoFar = 0;
    int32_t currentLevelType = 0;
    // One entry per robot, indexed by GameConstants::currentRobot.
    std::vector<std::shared_ptr<Texture>> robotBodyTexture;
    std::vector<std::shared_ptr<Texture>> bikeTexture;
    std::shared_ptr<Material> bikeMat;
    std::shared_ptr<Material> robotBody;
    Ref<GameObject> groundBike;
    Ref<GameObject> convertedBike;
    Ref<ClipPlayer> convertedFlyingbikeAnim; // found at start
    Ref<ClipPlayer> convertedRoboBikeAnim;   // found at start
    Ref<GameObject> bikeCamera;
    Ref<GameObject> jet; // child 8: its end-of-level camera
    Ref<GameObject> jetcam;
    Ref<GameObject> transferRobo;
    Ref<GameObject> flyingcarActiveButton;
    Ref<GameObject> flyingcarDeActiveButton;
    Ref<GameObject> carButton;
    Ref<GameObject> robotButton;
    Ref<GameObject> jetParent;
    Ref<GameObject> groundcarParent;
    Ref<GameObject> dummyEnv;
    Ref<GameObject> jetGun1;
    Ref<GameObject> jetGun2;
    Ref<GameObject> jetGun3;
    Ref<AudioSource> robotConversionSound;
    Ref<AudioSource> boostSound;
    Ref<GameObject> boostParticles;
    Ref<ui::Image> healthBarFiller;
    Ref<ClipPlayer> Gun;
    Ref<ClipPlayer> Gun1;
    Ref<GameObject> map;
    float timeToTransform = 0.0f;
    Ref<GameObject> robotDeathScene;
    Ref<GameObject> flareParticles;
    Ref<kits::MiniMap> miniMapHandler;
    Ref<GameObject> flyingConversionButtons;
    Ref<GameObject> robocarConversionButtons;
    Ref<GameObject> dummyenv;
    Ref<GameObject> bikeWeapons; // the bike's FIRE and ROCKET, shown in shooting levels
    RoutineHandle fireCo;
    bool downCheck = false;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;

    // Level handler.
    void SetPickUpPosition(ScenePoint pickingPosition);
    void SetLevelType(int type);
    void SetLevelObjectiveText(const std::string& objectiveText);
    void ShowWeaponary();
    void SetStartPosition(ScenePoint startPosition);
    void SetEnemiesToKill(int enemyCount);

    // HUD controls. Fire, rocket and pick-up act on whichever body is on screen.
    void OnFlyPressed();
    void OnFirePressed(bool check);
    void OnEquipWeaponPressed();
    void OnRocketFirePressed();
    // The fire control, where it is bound to press and release: the barrels open before firing.
    void OnFireDown();
    void OnFireUp();
    void OnPickUpPressed();
    void DisableJoyStick();
    void StopRobotFlying();
    void ShowWarning();
    void CancelWarning();
    void OnRobotDied();
    void ConverToRobot();
    void ConvertToGroundBike();
    void FlyingBikeActive();
    void GroundCarActive();
    void BoostActive();
    void BoostDeActive();
    // The robot is about to be put away for a vehicle: its fire and flight stop first.
    void RobotLeaving();
    // ROCKET of a control set that may be showing for a vehicle (the flight set).
    void OnVehicleRocket();

    // The robot on foot: its flight, health, pick-up and landing reports.
    void SetFlying(bool value);
    void RobotFlyingStopped();
    void NormalizedHealthLeft(float healthLeft);
    void HasPickedUpPerson();
    void OnPickingPosition();
    void OnDropingPosition();
    void OnLandingEffect();
    void ConsumePlayerHealth(float damage);
    void flyHandler();

    // Dialogs, missions and the level's end.
    void ShowControls(GameObject* dialogueReference);
    void ShowLevelObjective();
    void LevelCompleteHandler();

    // Weapons and the enemy tally.
    void SetRocketButton(bool check);
    void GunBulletsFired(GameObject* enemy);
    void RocketFired(GameObject* enemy, HomingMissile_Launcher* missile);
    void SetYAxis(int minY, int maxY);
    void EnemyKilled();
    // The jet levels' kills, which reach the manager of the current scene through instance.
    static void EnemyDied();
    // The flight body took a hit it survived: a fifth off the health bar.
    void JethealthBar();
    void TutuorialEnd();
    void OnNextPressed();
    void OnRestartPressed();
    void SetGamePaused(bool value);
    void SetTexture();

    // Keeps the flying bike's camera on the bike while it is steered up or down.
    void smooth_camera_move();
    // The flying bike's altitude buttons, bound to their press and release.
    void upClicked(bool down);
    void downClicked(bool down);
    // A no-entry zone stops the held altitude movement (false); leaving it lifts the block (true).
    void SetAltitudeHeld(bool held);

    std::string enemyBarText() const;

    // The body on screen: a live vehicle (not a transformation body), or the robot.
    GameObject* vehicleOnScreen() const;
    bool robotOnScreen() const;

    // The parts the manager hands its work to, one concern each.
    GamePlayLevelFlow& levelFlow() { return levelFlow_; }
    GamePlayVehicles& vehicles() { return vehicles_; }
    GamePlayWeapons& weapons() { return weapons_; }
    GamePlayHealth& health() { return health_; }
    GamePlayOnFoot& onFoot() { return onFoot_; }

private:
    void wire(bool on);

    GamePlayLevelFlow levelFlow_{*this};
    GamePlayVehicles vehicles_{*this};
    GamePlayWeapons weapons_{*this};
    GamePlayHealth health_{*this};
    GamePlayOnFoot onFoot_{*this};
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <cstdint>
#include <string>
#include <vector>

namespace iw::ui {
class Button;
class Image;
class Text;
} // namespace iw::ui

namespace iw::game {

// The gameplay HUD. Its buttons only raise class-wide events (the gameplay manager does the
// work); it switches the control sets of the robot's three forms, runs the timer and stamina
// bars, shows health and the enemy tally, and opens the pause and end-of-level dialogs. The
// level-complete dialog is also where a level is paid for and the next one unlocked.
class GpUiManager : public Component {
public:
    // Handler types, named after what they carry.
    using FlyPressed = Event<>;
    using RobotDied = Event<>;
    using FirePressed = Event<bool>;
    using EquipWeaponPressed = Event<>;
    using RocketFirePressed = Event<>;
    using PickUpPressed = Event<>;
    using JoyStickManager = Event<>;
    using StopFlying = Event<>;
    using LowHealthWarning = Event<>;
    using HealthMaintained = Event<>;
    using SwitchToRobotMode = Event<>;
    using SwitchTojetMode = Event<>;
    using FlyingCarMode = Event<>;
    using GroundCarMode = Event<>;
    using JetBoost = Event<>;
    using JetBoostDeactive = Event<>;

    bool isShootingLevel = false;
    bool isRescueLevel = false;
    bool isDualLevel = false;
    // Its first child is the cool-down overlay, an image with a partial fill.
    Ref<ui::Button> rocketLauncherButton;
    std::vector<Ref<GameObject>> commonControls;
    std::vector<Ref<GameObject>> rescueControls; // entry 0: the pick-up button
    // The robot's weapon buttons (and cross-hair): shown only while it carries its weapons.
    std::vector<Ref<GameObject>> weaponControls;
    // In the flight set: boost and altitude (the flying bike's own) and the flight health bar.
    std::vector<Ref<GameObject>> flyingBikeControls;
    Ref<GameObject> flightHealthBar;
    Ref<ui::Image> healthBarFiller;
    Ref<ui::Image> timerFiller;
    Ref<ui::Image> staminaFiller;
    Ref<ui::Text> criminalCount;
    Ref<GameObject> enemyTally; // the tally's panel: shown only where there is a count to reach
    Ref<GameObject> objectiveDialogue;
    Ref<GameObject> levelCompleteDialogue;
    Ref<GameObject> pauseDialogue;
    Ref<GameObject> levelFailDialogue;
    Ref<GameObject> dummyLoading;
    Ref<GameObject> jetmap;
    // The bars wait for the first objective dialog to be closed.
    bool isGamePaused = true;
    bool isFlying = false;
    Ref<GameObject> coinField;
    Ref<ui::Text> coinText;
    float timeDecreaseAmount = 0.0f;    // fill units per second of game time
    float staminaIncreaseAmount = 0.0f; // fill units per second
    float staminaDecreaseAmount = 0.0f; // fill units per second while flying
    Ref<GameObject> GlowImage;
    // One stamp per failure reason, indexed by GameConstants::reasonOfFailure.
    std::vector<Ref<GameObject>> reasonsOfLevelFail;
    int32_t levelNumber = 0;

    static inline FlyPressed OnFlyPressed;
    static inline RobotDied OnRobotDied;
    static inline FirePressed OnFirePressed;
    static inline EquipWeaponPressed OnEquipWeaponPressed;
    static inline RocketFirePressed OnRocketFirePressed;
    static inline PickUpPressed OnPickUpPressed;
    static inline JoyStickManager DisableJoyStick;
    static inline StopFlying StopRobotFlying;
    static inline LowHealthWarning ShowWarning;
    static inline HealthMaintained CancelWarning;
    static inline SwitchToRobotMode OnSwitchToRobotMode;
    static inline SwitchTojetMode OnSwitchTojetMode;
    static inline FlyingCarMode OnFlyingCarMode;
    static inline GroundCarMode OnGroundCarMode;
    static inline JetBoost OnBoost;
    static inline JetBoostDeactive OnBoostDeactive;

    Ref<GameObject> jetCanvas;
    Ref<GameObject> robotCanvas;
    Ref<GameObject> rccCanvas;
    Ref<GameObject> nativeAdObject;

    void onEnable() override;
    void onDisable() override;
    void update() override;

    // Button handlers, bound in the scene.
    void flyButtonPressed();
    void fireButtonPressed(bool pressed);
    void equipWeaponButtonPressed();
    void rocketFireButtonPressed();
    void pickUpButtonPressed();
    void SwitchRobotModePressed();
    void SwitchJetModePressed();
    void FlyingCarPressed();
    void GroundCarActivePressed();
    void JetBoostPressed();
    void JetBoostDactive();

    // What the player steers, so the one control set the HUD shows; the others are hidden.
    enum ControlSet : int32_t { kNoControlSet = 0, kRobotControlSet = 1, kFlightControlSet = 2, kBikeControlSet = 3 };
    int32_t controlSet = kRobotControlSet;
    void ShowControlSet(int set);
    void ShowWeaponControls(bool show);
    void ShowFlyingBikeControls(bool show);
    void ShowFlightHealthBar(bool show);
    // An opening scene is playing: no control set shows (the one asked for is kept) until the
    // objective dialog's OK.
    void HoldControlSetsUntilObjective();
    bool controlSetsHeld() const { return controlSetsHeld_; }

    // Control sets of the robot on foot, the jet and flying bike, and the ground bike.
    void RobotControlsActive();
    void RobotControlsHide();
    void RccControlsActive();
    void RccControlsHide();
    void JetControlsActive();
    void JetControlsHide();

    void SetLevelType(int type);
    void SetFlying(bool check);
    void SetGamePaused(bool check);
    void ShowControls(GameObject* dialogueReference);
    void HideControls();
    void ShowObjectiveDialogue(std::string objectiveText);
    void ManagePickUp();
    void HasPickedUp();
    void setRocketLauncherButton(bool check);

    void UpdateHealthBar(float healthLeft);
    void UpdateEnemyBar(std::string enemiesKilledSoFar);
    void ShowEnemyTally(bool show);
    void ShowLoading();
    void ShowLevelCompleteDialogue();
    void ShowLevelFailDialogue();
    void ShowPauseDialogue();

private:
    void applyControlSet();
    void hideControlSet(int set);
    bool controlSetsHeld_ = false;
    bool objectiveAccepted_ = false;

    void HealthLost();
    void setActive(Ref<GameObject>& object, bool on);
    void setEntryActive(std::vector<Ref<GameObject>>& list, size_t index, bool on);
    void endDialogueAdverts();
    ui::Image* coolDownOverlay() const;
    void stopFilling();

    Routine fillNow();
    Routine startFilling(float step);
    Routine LevelfailDialogeActive();
    Routine ShowReason();
    Routine ShowCoins();
    Routine CallAd(int adNumber);

    RoutineHandle fillNowCo;
    std::vector<RoutineHandle> startFillingCos;
};

} // namespace iw::game

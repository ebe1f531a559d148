/*
 * Turns HUD input and game state into events, visible panels and bar fills. Button handlers pass
 * presses on as static events, and other code calls back in to switch control sets, bars and
 * dialogs. Two pieces of state tie the methods together: isGamePaused stops the timer and stamina
 * in update, and controlSet with controlSetsHeld_ decides which canvas applyControlSet shows. An
 * attempt ends through ShowLevelCompleteDialogue or ShowLevelFailDialogue, which share the static
 * flags in GameConstants that onEnable clears. Delayed effects such as the cool-down, stamps,
 * coins and adverts run as coroutines.
 */
#include "game/ui/GpUiManager.h"
#include "game/core/StoredValues.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/core/StoredKeys.h"
#include "game/services/AdsUtility.h"
#include "game/services/CustomAnalytics.h"
#include "game/ui/ObjectiveDialogueHandler.h"
#include "game/ui/SoundManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace iw::game {

// Runs while statics are initialised. The strings are separate from the member names, so renaming
// a member leaves its registered name as it was, and a new field or method is absent from this
// table until it gets an entry here.
static const auto reg = registerComponent<GpUiManager>("GpUiManager", [](TypeBuilder<GpUiManager>& t) {
    t.field("isShootingLevel", &GpUiManager::isShootingLevel)
        .field("isRescueLevel", &GpUiManager::isRescueLevel)
        .field("isDualLevel", &GpUiManager::isDualLevel)
        .field("rocketLauncherButton", &GpUiManager::rocketLauncherButton)
        .field("commonControls", &GpUiManager::commonControls)
        .field("rescueControls", &GpUiManager::rescueControls)
        .field("weaponControls", &GpUiManager::weaponControls)
        .field("flyingBikeControls", &GpUiManager::flyingBikeControls)
        .field("flightHealthBar", &GpUiManager::flightHealthBar)
        .field("healthBarFiller", &GpUiManager::healthBarFiller)
        .field("timerFiller", &GpUiManager::timerFiller)
        .field("staminaFiller", &GpUiManager::staminaFiller)
        .field("criminalCount", &GpUiManager::criminalCount)
        .field("enemyTally", &GpUiManager::enemyTally)
        .field("objectiveDialogue", &GpUiManager::objectiveDialogue)
        .field("levelCompleteDialogue", &GpUiManager::levelCompleteDialogue)
        .field("pauseDialogue", &GpUiManager::pauseDialogue)
        .field("levelFailDialogue", &GpUiManager::levelFailDialogue)
        .field("dummyLoading", &GpUiManager::dummyLoading)
        .field("jetmap", &GpUiManager::jetmap)
        .field("isGamePaused", &GpUiManager::isGamePaused)
        .field("isFlying", &GpUiManager::isFlying)
        .field("controlSet", &GpUiManager::controlSet)
        .field("coinField", &GpUiManager::coinField)
        .field("coinText", &GpUiManager::coinText)
        .field("timeDecreaseAmount", &GpUiManager::timeDecreaseAmount)
        .field("staminaIncreaseAmount", &GpUiManager::staminaIncreaseAmount)
        .field("staminaDecreaseAmount", &GpUiManager::staminaDecreaseAmount)
        .field("GlowImage", &GpUiManager::GlowImage)
        .field("reasonsOfLevelFail", &GpUiManager::reasonsOfLevelFail)
        .field("levelNumber", &GpUiManager::levelNumber)
        .field("jetCanvas", &GpUiManager::jetCanvas)
        .field("robotCanvas", &GpUiManager::robotCanvas)
        .field("rccCanvas", &GpUiManager::rccCanvas)
        .field("nativeAdObject", &GpUiManager::nativeAdObject);
    t.op("flyButtonPressed", &GpUiManager::flyButtonPressed)
        .op("fireButtonPressed", &GpUiManager::fireButtonPressed)
        .op("equipWeaponButtonPressed", &GpUiManager::equipWeaponButtonPressed)
        .op("rocketFireButtonPressed", &GpUiManager::rocketFireButtonPressed)
        .op("pickUpButtonPressed", &GpUiManager::pickUpButtonPressed)
        .op("SwitchRobotModePressed", &GpUiManager::SwitchRobotModePressed)
        .op("SwitchJetModePressed", &GpUiManager::SwitchJetModePressed)
        .op("FlyingCarPressed", &GpUiManager::FlyingCarPressed)
        .op("GroundCarActivePressed", &GpUiManager::GroundCarActivePressed)
        .op("JetBoostPressed", &GpUiManager::JetBoostPressed)
        .op("JetBoostDactive", &GpUiManager::JetBoostDactive)
        .op("RobotControlsActive", &GpUiManager::RobotControlsActive)
        .op("RobotControlsHide", &GpUiManager::RobotControlsHide)
        .op("RccControlsActive", &GpUiManager::RccControlsActive)
        .op("RccControlsHide", &GpUiManager::RccControlsHide)
        .op("JetControlsActive", &GpUiManager::JetControlsActive)
        .op("JetControlsHide", &GpUiManager::JetControlsHide)
        .op("ShowControlSet", &GpUiManager::ShowControlSet)
        .op("ShowWeaponControls", &GpUiManager::ShowWeaponControls)
        .op("ShowFlyingBikeControls", &GpUiManager::ShowFlyingBikeControls)
        .op("ShowFlightHealthBar", &GpUiManager::ShowFlightHealthBar)
        .op("HoldControlSetsUntilObjective", &GpUiManager::HoldControlSetsUntilObjective)
        .op("SetLevelType", &GpUiManager::SetLevelType)
        .op("SetFlying", &GpUiManager::SetFlying)
        .op("SetGamePaused", &GpUiManager::SetGamePaused)
        .op("HideControls", &GpUiManager::HideControls)
        .op("ShowObjectiveDialogue", &GpUiManager::ShowObjectiveDialogue)
        .op("ManagePickUp", &GpUiManager::ManagePickUp)
        .op("HasPickedUp", &GpUiManager::HasPickedUp)
        .op("setRocketLauncherButton", &GpUiManager::setRocketLauncherButton)
        .op("UpdateHealthBar", &GpUiManager::UpdateHealthBar)
        .op("UpdateEnemyBar", &GpUiManager::UpdateEnemyBar)
        .op("ShowLoading", &GpUiManager::ShowLoading)
        .op("ShowLevelCompleteDialogue", &GpUiManager::ShowLevelCompleteDialogue)
        .op("ShowLevelFailDialogue", &GpUiManager::ShowLevelFailDialogue)
        .op("ShowPauseDialogue", &GpUiManager::ShowPauseDialogue);
});

namespace {
// An event is raised only while someone listens.
template <class E, class... A>
void raiseIfHeard(const E& event, A... args) {
    if (event.hasSubscribers()) event.raise(args...);
}

// May return null. Each use in this file tests the result, so the HUD keeps working without sound.
SoundManager* sounds() { return SoundManager::instance(); }

// Health is a fraction from 0 to 1, written straight to the bar's fill; exactly 0.2 already counts
// as low.
constexpr float kLowHealth = 0.2f;
constexpr int kLevelReward = 150;
constexpr int kEndDialogueAd = 2;
constexpr int kPauseAd = 3;
} // namespace

// A reference that resolves to no object is skipped, so callers need not check whether a HUD part
// is present.
void GpUiManager::setActive(Ref<GameObject>& object, bool on) {
    if (GameObject* o = object.get()) o->setActive(on);
}

// An index past the end of the list does nothing, which lets callers name fixed entries of lists
// that may be shorter or empty.
void GpUiManager::setEntryActive(std::vector<Ref<GameObject>>& list, size_t index, bool on) {
    if (index < list.size()) setActive(list[index], on);
}


// The level number is taken from GameConstants here, replacing any value the field was loaded
// with. The two result flags are static and outlive this component: left set from an earlier
// attempt, they would make both end-of-level methods return at once.
void GpUiManager::onEnable() {
    AdsUtility::hideNativeAd();
    levelNumber = GameConstants::currentLevel;
    GameConstants::levelFailed = false;
    GameConstants::levelComplete = false;
}

// Takes down the banner that endDialogueAdverts may have put up and asks for banner 0 in its
// place.
void GpUiManager::onDisable() {
    AdsUtility::hideNativeAd();
    AdsUtility::hideBanner();
    AdsUtility::showBanner(0);
}

void GpUiManager::update() {
    const float dt = Time::deltaTime();
    // Only regular levels are timed.
    if (!isGamePaused && LevelRules::of(levelNumber).kind == LevelKind::Regular)
        if (ui::Image* timer = timerFiller.get()) {
            // The amount is a share of the bar per second: at 0.01 a full bar lasts 100 seconds,
            // and at the default of 0 it does not move.
            timer->setFillAmount(timer->fillAmount() - timeDecreaseAmount * dt);
            if (timer->fillAmount() <= 0.0f) {
                timer->setFillAmount(0.0f);
                // Pausing here keeps the next frame from entering this block again. The failure
                // reason has to be in place as well, because ShowReason reads it later to pick the
                // stamp.
                isGamePaused = true;
                GameConstants::reasonOfFailure = 0;
                ShowLevelFailDialogue();
            }
        }

    // Tested after the timer step because that step can itself pause the game; the stamina then
    // stays as it is in the same frame.
    if (isGamePaused) return;
    ui::Image* stamina = staminaFiller.get();
    if (!stamina) return;
    if (!isFlying) {
        // Snaps to a full bar, so a slow refill never hovers just below it.
        if (stamina->fillAmount() >= 0.99f) stamina->setFillAmount(1.0f);
        else stamina->setFillAmount(stamina->fillAmount() + staminaIncreaseAmount * dt);
        return;
    }
    // At a staminaDecreaseAmount of 0.25 a full bar gives four seconds of flight.
    stamina->setFillAmount(stamina->fillAmount() - staminaDecreaseAmount * dt);
    if (stamina->fillAmount() <= 0.0f) {
        stamina->setFillAmount(0.0f);
        // Cleared before the event, so listeners already see the flight as over. It also makes the
        // event fire once per flight, and the bar starts to refill on the next frame.
        isFlying = false;
        raiseIfHeard(StopRobotFlying);
    }
}


void GpUiManager::flyButtonPressed() { raiseIfHeard(OnFlyPressed); }
void GpUiManager::fireButtonPressed(bool pressed) { raiseIfHeard(OnFirePressed, pressed); }
void GpUiManager::equipWeaponButtonPressed() { raiseIfHeard(OnEquipWeaponPressed); }
void GpUiManager::rocketFireButtonPressed() { raiseIfHeard(OnRocketFirePressed); }

// The button is hidden after the event and whether or not anyone listens. A listener that called
// ManagePickUp during the event would therefore still end up with the button hidden.
void GpUiManager::pickUpButtonPressed() {
    raiseIfHeard(OnPickUpPressed);
    setEntryActive(rescueControls, 0, false);
}

void GpUiManager::SwitchRobotModePressed() { raiseIfHeard(OnSwitchToRobotMode); }
void GpUiManager::SwitchJetModePressed() { raiseIfHeard(OnSwitchTojetMode); }
void GpUiManager::FlyingCarPressed() { raiseIfHeard(OnFlyingCarMode); }
void GpUiManager::GroundCarActivePressed() { raiseIfHeard(OnGroundCarMode); }
void GpUiManager::JetBoostPressed() { raiseIfHeard(OnBoost); }
void GpUiManager::JetBoostDactive() { raiseIfHeard(OnBoostDeactive); }


// The request is stored even while the sets are held. For example, asking for set 2 during a hold
// shows nothing, and jetCanvas appears once ShowControls ends the hold.
void GpUiManager::ShowControlSet(int set) {
    controlSet = set;
    applyControlSet();
}

void GpUiManager::ShowWeaponControls(bool show) {
    for (Ref<GameObject>& o : weaponControls) setActive(o, show);
}

void GpUiManager::ShowFlyingBikeControls(bool show) {
    for (Ref<GameObject>& o : flyingBikeControls) setActive(o, show);
}

void GpUiManager::ShowFlightHealthBar(bool show) { setActive(flightHealthBar, show); }

// Only the set now chosen can be cleared. If the flight set was requested first and
// RobotControlsHide arrives afterwards, controlSet stays at the flight set instead of leaving the
// player without controls.
void GpUiManager::hideControlSet(int set) {
    if (controlSet == set) controlSet = kNoControlSet;
    applyControlSet();
}

// Writes all three canvases on each call, so showing one hides the other two without the caller
// having to do it. A value that matches none of the three sets hides them all.
void GpUiManager::applyControlSet() {
    const int shown = controlSetsHeld_ ? kNoControlSet : controlSet;
    setActive(robotCanvas, shown == kRobotControlSet);
    setActive(jetCanvas, shown == kFlightControlSet);
    setActive(rccCanvas, shown == kBikeControlSet);
}

// The hold stays until ShowControls runs; calls to ShowControlSet in between change only the
// stored choice.
void GpUiManager::HoldControlSetsUntilObjective() {
    controlSetsHeld_ = true;
    applyControlSet();
}

void GpUiManager::RobotControlsActive() { ShowControlSet(kRobotControlSet); }
void GpUiManager::RobotControlsHide() { hideControlSet(kRobotControlSet); }
void GpUiManager::RccControlsActive() { ShowControlSet(kBikeControlSet); }
void GpUiManager::RccControlsHide() { hideControlSet(kBikeControlSet); }
void GpUiManager::JetControlsActive() { ShowControlSet(kFlightControlSet); }
void GpUiManager::JetControlsHide() { hideControlSet(kFlightControlSet); }

// The flags add up: type 1 followed by type 2 leaves both set. Values outside 1 to 3 change
// nothing.
void GpUiManager::SetLevelType(int type) {
    // Never cleared: the scene is reloaded for every attempt.
    if (type == 1) isShootingLevel = true;
    else if (type == 2) isRescueLevel = true;
    else if (type == 3) isDualLevel = true;
}

void GpUiManager::SetFlying(bool check) { isFlying = check; }
// Sets only the flag that stops the bars; the time scale and the sound manager are left alone.
void GpUiManager::SetGamePaused(bool check) { isGamePaused = check; }

// Resumes play after a dialog, undoing both steps of HideControls. A null reference is allowed and
// just means there is no dialog to close. Any call ends a hold on the control sets, but only
// closing the objective dialog marks the objective as accepted.
void GpUiManager::ShowControls(GameObject* dialogueReference) {
    if (SoundManager* s = sounds()) s->SetGp(true);
    if (dialogueReference) dialogueReference->setActive(false);
    isGamePaused = false;
    if (dialogueReference && dialogueReference == objectiveDialogue.get()) objectiveAccepted_ = true;
    if (controlSetsHeld_) {
        controlSetsHeld_ = false;
        applyControlSet();
    }
}

// Pauses the bars and tells the sound manager that play has stopped. The control canvases keep
// their state; those change only through applyControlSet.
void GpUiManager::HideControls() {
    isGamePaused = true;
    if (SoundManager* s = sounds()) s->SetGp(false);
}

void GpUiManager::ShowObjectiveDialogue(std::string objectiveText) {
    GameObject* dialog = objectiveDialogue.get();
    // A later announcement of the same objective (the scene's end and the level's timer both
    // send one) does not bring back a dialog the player has closed.
    if (!dialog || objectiveAccepted_) return;
    // While the dialog is still open, a further call gets here too and replaces its text.
    dialog->setActive(true);
    if (auto* handler = dialog->getComponent<ObjectiveDialogueHandler>()) handler->SetObjectiveText(std::move(objectiveText));
}

void GpUiManager::ManagePickUp() {
    // The robot now stands at the person: the pick-up button is the only way to lift them, and
    // nothing else brings it up, so it appears here.
    setEntryActive(rescueControls, 0, true);
}

// Switches on the first three common controls; entries after those are not touched, and a shorter
// list is fine.
void GpUiManager::HasPickedUp() {
    for (size_t i = 0; i < 3; ++i) setEntryActive(commonControls, i, true);
}


// The overlay is found by position, so the order of the button's children matters: another child
// placed first would be taken for it. It is looked up afresh on each use, and callers must handle
// null.
ui::Image* GpUiManager::coolDownOverlay() const {
    ui::Button* button = rocketLauncherButton.get();
    if (!button) return nullptr;
    const auto& children = button->transform().children();
    if (children.empty()) return nullptr;
    return children.front()->gameObject().getComponent<ui::Image>();
}

// Each filling step adds a handle and none is removed when its step finishes, so the list holds
// the whole chain until it is cleared here.
void GpUiManager::stopFilling() {
    for (RoutineHandle& h : startFillingCos) stopCoroutine(h);
    startFillingCos.clear();
}

void GpUiManager::setRocketLauncherButton(bool check) {
    ui::Button* button = rocketLauncherButton.get();
    if (!button) return;
    ui::Image* overlay = coolDownOverlay();
    // Compares with the button's old state, so setInteractable must come after this test; done
    // earlier, the two would always match and the cool-down would not start.
    if (button->isInteractable() != check) {
        fillNowCo = startCoroutine(fillNow());
        if (overlay) {
            overlay->gameObject().setActive(true);
            overlay->setFillAmount(0.0f);
        }
    } else {
        if (overlay) overlay->gameObject().setActive(false);
        if (fillNowCo) stopCoroutine(fillNowCo);
    }
    button->setInteractable(check);
    // Sent on each call with true, including when the button was already enabled.
    if (check)
        if (SoundManager* s = sounds()) s->RocketReady();
}

// The overlay was emptied when this routine was started. A fill above zero one second later points
// to an older chain still stepping it, which is stopped first so that two chains do not fill the
// bar at double speed.
Routine GpUiManager::fillNow() {
    co_await WaitForSeconds(1);
    if (ui::Image* overlay = coolDownOverlay(); overlay && overlay->fillAmount() > 0.0f) stopFilling();
    startFillingCos.push_back(startCoroutine(startFilling(0.1f)));
}

// One step of the cool-down: wait a second, add `step`, then start a new routine for the next
// step. With 0.1 the bar stands at 0.3 after three steps. The chain ends as soon as the button is
// enabled again, or the button or overlay is gone.
Routine GpUiManager::startFilling(float step) {
    co_await WaitForSeconds(1);
    ui::Button* button = rocketLauncherButton.get();
    ui::Image* overlay = coolDownOverlay();
    if (button && overlay && !button->isInteractable()) {
        if (overlay->fillAmount() != 1.0f) {
            overlay->setFillAmount(overlay->fillAmount() + step);
            startFillingCos.push_back(startCoroutine(startFilling(0.1f)));
            co_return;
        }
        overlay->setFillAmount(1.0f);
        overlay->gameObject().setActive(false);
    }
    stopFilling();
}


// Health of 0.5 cancels the warning, while 0.15 turns on the glow and raises ShowWarning. These
// events are raised on every call, not only when the threshold is crossed, so listeners must cope
// with repeats. Zero counts as death only while the game is not paused; HealthLost pauses it,
// which keeps a second hit from reporting the death again.
void GpUiManager::UpdateHealthBar(float healthLeft) {
    float shown = healthLeft;
    if (healthLeft <= 0.0f && !isGamePaused) {
        if (SoundManager* s = sounds()) s->PlayRobotDeathSound();
        GameConstants::reasonOfFailure = 1;
        HealthLost();
        shown = 0.0f;
    } else if (healthLeft <= kLowHealth) {
        setActive(GlowImage, true);
        raiseIfHeard(ShowWarning);
    } else {
        setActive(GlowImage, false);
        raiseIfHeard(CancelWarning);
    }
    if (ui::Image* bar = healthBarFiller.get()) bar->setFillAmount(shown);
}

// Does not open the fail dialog itself; it leaves what follows to the listeners of OnRobotDied.
// The event comes last, so they find the HUD already paused and the pick-up button hidden.
void GpUiManager::HealthLost() {
    SoundManager* s = sounds();
    if (s) s->PlayWarningBeepSound(false);
    GameConstants::isShowingWarning = false;
    if (s) s->RobotDied();
    HideControls();
    setEntryActive(rescueControls, 0, false);
    raiseIfHeard(OnRobotDied);
}

void GpUiManager::UpdateEnemyBar(std::string enemiesKilledSoFar) {
    if (ui::Text* t = criminalCount.get()) t->setText(std::move(enemiesKilledSoFar));
}

void GpUiManager::ShowEnemyTally(bool show) { setActive(enemyTally, show); }

void GpUiManager::ShowLoading() {
    if (SoundManager* s = sounds()) s->SetGp(false);
    setActive(dummyLoading, true);
}


void GpUiManager::endDialogueAdverts() {
    AdsUtility::showNativeAd(nativeAdObject.get());
    AdsUtility::hideBanner();
    AdsUtility::showBanner(1);
}

void GpUiManager::ShowLevelCompleteDialogue() {
    // The first of complete and fail wins the attempt.
    if (GameConstants::levelFailed || GameConstants::levelComplete) return;
    endDialogueAdverts();
    SoundManager* s = sounds();
    if (s) s->PlayWarningBeepSound(false);
    GameConstants::isShowingWarning = false;
    // Set before the unlock and the payment, so that a repeated call returns at the top and cannot
    // pay the reward twice.
    GameConstants::levelComplete = true;

    applyUnlockRule(levelNumber);
    // The text shows the value addCoins returns, not the reward alone. It is filled in now, two
    // seconds before ShowCoins makes the coin field visible.
    const int coins = addCoins(kLevelReward);
    if (ui::Text* t = coinText.get()) t->setText(std::to_string(coins));

    if (s) s->LevelCompleted();
    HideControls();
    setEntryActive(rescueControls, 0, false);
    if (s) s->PlayLevelCompleteSound();
    setActive(levelCompleteDialogue, true);
    setActive(jetmap, false);
    // Levels count from 0 in the code and from 1 in the log, so levelNumber 0 is logged as "1".
    CustomAnalytics::logLevelCompleted("LevelCompleted", std::to_string(levelNumber + 1));
    startCoroutine(ShowCoins());
    startCoroutine(CallAd(kEndDialogueAd));
}

// Set GameConstants::reasonOfFailure before calling this. The dialog opens after 1 second, the
// stamp appears at 2 seconds (1.5 + 0.5) and its sound follows at 2.3; the advert is also
// requested at 2 seconds.
void GpUiManager::ShowLevelFailDialogue() {
    if (GameConstants::levelFailed || GameConstants::levelComplete) return;
    endDialogueAdverts();
    SoundManager* s = sounds();
    if (s) s->PlayWarningBeepSound(false);
    GameConstants::isShowingWarning = false;
    GameConstants::levelFailed = true;
    if (s) s->AttemptEnded();
    HideControls();
    setEntryActive(rescueControls, 0, false);
    if (s) s->PlayLevelFailSound();
    if (LevelRules::of(levelNumber).kind == LevelKind::Special) CustomAnalytics::logDesignEvent(" Divuro Vir Level Failed. ");
    else CustomAnalytics::logLevelFailed("LevelFailed", std::to_string(levelNumber + 1));
    startCoroutine(LevelfailDialogeActive());
    startCoroutine(ShowReason());
    startCoroutine(CallAd(kEndDialogueAd));
}

Routine GpUiManager::LevelfailDialogeActive() {
    co_await WaitForSeconds(1);
    setActive(levelFailDialogue, true);
    setActive(jetmap, false);
}

Routine GpUiManager::ShowReason() {
    co_await WaitForSeconds(1.5);
    co_await WaitForSeconds(0.5);
    // Read after the waits, so a reason written during those two seconds still counts. A negative
    // value shows no stamp, and neither does one past the end of the list, but the sound plays
    // either way.
    const int reason = GameConstants::reasonOfFailure;
    if (reason >= 0) setEntryActive(reasonsOfLevelFail, static_cast<size_t>(reason), true);
    co_await WaitForSeconds(0.3);
    if (SoundManager* s = sounds()) s->PlayStampSound();
}

Routine GpUiManager::ShowCoins() {
    co_await WaitForSeconds(2);
    setActive(coinField, true);
    co_await WaitForSeconds(0.3);
    if (SoundManager* s = sounds()) s->PlaycoinSound();
}

Routine GpUiManager::CallAd(int adNumber) {
    co_await WaitForSeconds(2);
    AdsUtility::showAd(adNumber);
}

void GpUiManager::ShowPauseDialogue() {
    if (SoundManager* s = sounds()) s->PlayWarningBeepSound(false);
    setActive(jetmap, false);
    GameConstants::isShowingWarning = false;
    // Nearly 0 rather than 0, so code that divides by the frame time stays defined.
    Time::setTimeScale(0.00001f);
    // The tiny time scale only slows the bars to a crawl; this flag is what makes update leave
    // them alone entirely.
    isGamePaused = true;
    setActive(pauseDialogue, true);
    AdsUtility::showAd(kPauseAd);
}

} // namespace iw::game

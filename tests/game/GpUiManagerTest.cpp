/*
 * Drives the gameplay HUD component directly, without the shipped scene, and checks what it leaves
 * behind: raised events, object visibility, bar fills, stored coins and unlocks, and journal
 * entries for sounds, adverts and analytics. The Hud fixture loads an empty scene and installs the
 * recording back ends; a test then calls make() to build a small HUD, calls its methods, and steps
 * time with frame() or runUntil(). Delayed effects are checked by comparing journal time stamps
 * with the moment of the request. The HUD's events are class-wide, so they are cleared around each
 * test. Table-driven tests mostly load a new scene and call make() again for each row, so that no
 * HUD state carries over.
 */
#include "game/ui/GpUiManager.h"
#include "game/core/GameConstants.h"
#include "game/services/AdsUtility.h"
#include "game/ui/ObjectiveDialogueHandler.h"
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "kits/ads/RecordingAdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace iw::game {
namespace {

namespace fs = std::filesystem;
// The fixed step handed to every engine frame here, so expected per-frame changes can be computed
// as rate / 60.
constexpr double kFrame = 1.0 / 60;
// A wait due at t resumes on the first frame at or after t, so each wait in a chain may add a frame.
constexpr double kSlack = kFrame + 1e-6;

// Every class-wide event of the HUD, by name, so a test can listen to all of them at once.
std::map<std::string, std::function<void(const void*, std::function<void()>)>> allEvents() {
    using H = GpUiManager;
    // Adapts an event without arguments to the common subscribe signature. The event is captured
    // by reference, which is valid because the events are static members and outlive the returned
    // table.
    auto plain = [](Event<>& e) {
        return [&e](const void* key, std::function<void()> fn) { e.subscribe(key, std::move(fn)); };
    };
    return {
        {"OnFlyPressed", plain(H::OnFlyPressed)},
        {"OnRobotDied", plain(H::OnRobotDied)},
        {"OnFirePressed",
         [](const void* key, std::function<void()> fn) {
             // This event carries a bool, so the wrapper drops the argument to fit the table. The
             // value itself is checked in FireButtonPassesHeldAndReleased.
             H::OnFirePressed.subscribe(key, [fn](bool) { fn(); });
         }},
        {"OnEquipWeaponPressed", plain(H::OnEquipWeaponPressed)},
        {"OnRocketFirePressed", plain(H::OnRocketFirePressed)},
        {"OnPickUpPressed", plain(H::OnPickUpPressed)},
        {"DisableJoyStick", plain(H::DisableJoyStick)},
        {"StopRobotFlying", plain(H::StopRobotFlying)},
        {"ShowWarning", plain(H::ShowWarning)},
        {"CancelWarning", plain(H::CancelWarning)},
        {"OnSwitchToRobotMode", plain(H::OnSwitchToRobotMode)},
        {"OnSwitchTojetMode", plain(H::OnSwitchTojetMode)},
        {"OnFlyingCarMode", plain(H::OnFlyingCarMode)},
        {"OnGroundCarMode", plain(H::OnGroundCarMode)},
        {"OnBoost", plain(H::OnBoost)},
        {"OnBoostDeactive", plain(H::OnBoostDeactive)},
    };
}

// Removes the listeners of all 16 events. Being static, the events outlive any one HUD, and
// GameState's reset does not touch them. A new event has to be added here as well as in
// allEvents().
void clearAllEvents() {
    using H = GpUiManager;
    // A list of Event<>* can hold just the 15 events without arguments; OnFirePressed has a
    // different type and is cleared on its own below.
    for (Event<>* e : {&H::OnFlyPressed, &H::OnRobotDied, &H::OnEquipWeaponPressed, &H::OnRocketFirePressed,
                       &H::OnPickUpPressed, &H::DisableJoyStick, &H::StopRobotFlying, &H::ShowWarning, &H::CancelWarning,
                       &H::OnSwitchToRobotMode, &H::OnSwitchTojetMode, &H::OnFlyingCarMode, &H::OnGroundCarMode,
                       &H::OnBoost, &H::OnBoostDeactive})
        e->clear();
    H::OnFirePressed.clear();
}

// The HUD as the gameplay scene lays it out, reduced to what the component touches.
class Hud : public GameTest {
protected:
    // Runs after the GameState base has reset the process-wide state, so the consent gate value
    // and the recording back ends set here are not undone by that reset.
    Hud() {
        scene = &engine.loadSceneNow("hud");
        AdsUtility::ad_Counter = 0;
        AdsUtility::resetConsentGate(true);
        clearAllEvents();
        useRecordingAds();
        useRecordingAnalytics();
    }
    // Listeners capture locals of the test body by reference, and those are gone by now. Clearing
    // them here, before the base classes take the engine down, means nothing raised during
    // tear-down can call into them.
    ~Hud() override {
        clearAllEvents();
    }

    // Creates an object that starts hidden unless asked otherwise; with() below has the opposite
    // default, since bars and texts are normally on show.
    GameObject* child(const char* name, GameObject* parent, bool active = false) {
        GameObject* o = scene->createObject(name, parent);
        o->setActive(active);
        return o;
    }
    template <class T>
    T* with(const char* name, GameObject* parent, bool active = true) {
        return child(name, parent, active)->addComponent<T>();
    }

    // Builds the HUD for `level` and runs no frame yet.
    GpUiManager* make(int level = 0) {
        // Set before the HUD is activated, because enabling it takes its level number from here; a
        // later change would come too late for this HUD.
        GameConstants::currentLevel = level;
        scene->createObject("Sound")->addComponent<SoundManager>();
        GameObject* root = scene->createObject("HUD");
        // The root stays inactive while it is being wired, so the component does not wake with its
        // references still null. The setActive(true) at the end of make() starts it with every
        // field in place.
        root->setActive(false);
        hud = root->addComponent<GpUiManager>();
        hud->timerFiller = with<ui::Image>("Timer", root);
        hud->staminaFiller = with<ui::Image>("Stamina", root);
        hud->healthBarFiller = with<ui::Image>("Health", root);
        hud->criminalCount = with<ui::Text>("Tally", root);
        hud->coinText = with<ui::Text>("CoinText", root);
        // Of these objects the map and the robot controls start visible and the rest hidden, so a
        // test can tell a dialog being opened or a control set being switched from the starting
        // layout.
        for (const char* n : {"Objective", "Complete", "Pause", "Fail", "Loading", "JetMap", "Coins", "Glow", "Anchor",
                              "JetControls", "RobotControls", "RccControls"})
            objects[n] = child(n, root, std::string(n) == "JetMap" || std::string(n) == "RobotControls");
        hud->objectiveDialogue = objects["Objective"];
        hud->levelCompleteDialogue = objects["Complete"];
        hud->pauseDialogue = objects["Pause"];
        hud->levelFailDialogue = objects["Fail"];
        hud->dummyLoading = objects["Loading"];
        hud->jetmap = objects["JetMap"];
        hud->coinField = objects["Coins"];
        hud->GlowImage = objects["Glow"];
        hud->nativeAdObject = objects["Anchor"];
        hud->jetCanvas = objects["JetControls"];
        hud->robotCanvas = objects["RobotControls"];
        hud->rccCanvas = objects["RccControls"];
        objective = objects["Objective"]->addComponent<ObjectiveDialogueHandler>();
        for (int i = 0; i < 3; ++i) hud->commonControls.push_back(child("Common", root));
        // Starts visible, unlike the common controls, so tests can see the pick-up button being
        // hidden without showing it first.
        hud->rescueControls.push_back(child("PickUp", root, true));
        // The order matters: the entry's index is the reason of failure, 0 for the timer running
        // out and 1 for the robot being destroyed.
        for (const char* n : {"TimeUp", "Destroyed"}) hud->reasonsOfLevelFail.push_back(child(n, root));
        rocket = with<ui::Button>("Rocket", root);
        // The HUD is given the button but not this image, so the overlay has to be a child of the
        // button for the cool-down to reach it.
        overlay = with<ui::Image>("CoolDown", &rocket->gameObject(), false);
        hud->rocketLauncherButton = rocket;
        root->setActive(true);
        return hud;
    }

    void frame() { engine.frame(kFrame); }
    // Steps whole frames until game time reaches t, so it may stop up to one frame late. The 1e-9
    // keeps rounding in the summed time from costing an extra frame when t falls on a frame
    // boundary. A t already past runs no frame.
    void runUntil(double t) {
        while (Time::time() < t - 1e-9) frame();
    }
    // Reads the object's own flag, whatever its parents' state. The name must be one that make()
    // registered, because operator[] on the map yields a null pointer for any other.
    bool active(const char* name) { return objects[name]->activeSelf(); }

    // Game times of the journal entries of `channel` whose `key` is `value`.
    std::vector<double> times(const char* channel, const char* key, const nlohmann::json& value) {
        // Entries of a channel do not all carry the same fields, so those without the key are
        // skipped rather than read.
        std::vector<double> out;
        for (auto& e : Journal::channel(channel))
            if (e.contains(key) && e[key] == value) out.push_back(e["time"].get<double>());
        return out;
    }
    int coins() { return KeyValueStore::global().getInt("coins", 0); }

    // These pointers and the map below are overwritten by each make(), so after loading another
    // scene a test has to call make() before using them.
    GpUiManager* hud = nullptr;
    ObjectiveDialogueHandler* objective = nullptr;
    ui::Button* rocket = nullptr;
    ui::Image* overlay = nullptr;
    std::map<std::string, GameObject*> objects;
};

// Presses all 11 buttons twice over, first with no listener and then with a listener on every
// event, so both a wrong event and an extra one show up.
TEST_F(Hud, EachButtonRaisesExactlyItsEventAndNothingWithoutListeners) {
    make();
    struct Case {
        const char* op;
        std::function<void(GpUiManager&)> press;
        const char* event;
    };
    const std::vector<Case> cases = {
        {"flyButtonPressed", [](GpUiManager& h) { h.flyButtonPressed(); }, "OnFlyPressed"},
        {"fireButtonPressed", [](GpUiManager& h) { h.fireButtonPressed(true); }, "OnFirePressed"},
        {"equipWeaponButtonPressed", [](GpUiManager& h) { h.equipWeaponButtonPressed(); }, "OnEquipWeaponPressed"},
        {"rocketFireButtonPressed", [](GpUiManager& h) { h.rocketFireButtonPressed(); }, "OnRocketFirePressed"},
        {"pickUpButtonPressed", [](GpUiManager& h) { h.pickUpButtonPressed(); }, "OnPickUpPressed"},
        {"SwitchRobotModePressed", [](GpUiManager& h) { h.SwitchRobotModePressed(); }, "OnSwitchToRobotMode"},
        {"SwitchJetModePressed", [](GpUiManager& h) { h.SwitchJetModePressed(); }, "OnSwitchTojetMode"},
        {"FlyingCarPressed", [](GpUiManager& h) { h.FlyingCarPressed(); }, "OnFlyingCarMode"},
        {"GroundCarActivePressed", [](GpUiManager& h) { h.GroundCarActivePressed(); }, "OnGroundCarMode"},
        {"JetBoostPressed", [](GpUiManager& h) { h.JetBoostPressed(); }, "OnBoost"},
        {"JetBoostDactive", [](GpUiManager& h) { h.JetBoostDactive(); }, "OnBoostDeactive"},
    };

    // Nobody listens: nothing happens, but the pick-up button still goes away.
    for (const Case& c : cases) c.press(*hud);
    // make() left this control visible, so it was the pick-up press in the loop above that hid it,
    // with nobody listening.
    EXPECT_FALSE(hud->rescueControls[0]->activeSelf());

    std::map<std::string, int> heard;
    auto events = allEvents();
    // Guards the completeness of the table: an event missing from it could be raised by a button
    // without this test noticing.
    ASSERT_EQ(events.size(), 16u);
    // The init-capture is needed because C++17 lambdas cannot capture a structured binding
    // directly. The counter map is captured by reference, so clearing it between cases keeps the
    // listeners usable.
    for (auto& [name, subscribe] : events) subscribe(&heard, [&heard, n = name] { ++heard[n]; });
    for (const Case& c : cases) {
        heard.clear();
        c.press(*hud);
        // Compares the whole map, so it fails if the event was raised twice or if any other event
        // added a key of its own.
        EXPECT_EQ(heard, (std::map<std::string, int>{{c.event, 1}})) << c.op;
    }
}

TEST_F(Hud, FireButtonPassesHeldAndReleased) {
    make();
    std::vector<bool> seen;
    GpUiManager::OnFirePressed.subscribe(&seen, [&](bool on) { seen.push_back(on); });
    hud->fireButtonPressed(true);
    hud->fireButtonPressed(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// Codes 1, 2 and 3 each set one flag and other codes set none. No code clears a flag: 1 followed
// by 3 leaves both the shooting and the dual flag on.
TEST_F(Hud, LevelTypeFlagsAreOnlyEverSet) {
    struct Case {
        const char* name;
        std::vector<int> codes;
        bool shooting, rescue, dual;
    };
    for (const Case& c : std::vector<Case>{{"no type", {}, false, false, false},
                                           {"0 and 4 are no types", {0, 4, -1}, false, false, false},
                                           {"shooting", {1}, true, false, false},
                                           {"rescue", {2}, false, true, false},
                                           {"dual", {3}, false, false, true},
                                           {"two codes leave two flags", {1, 3}, true, false, true},
                                           {"repeated code", {2, 2, 0}, false, true, false}}) {
        // The flags can be set but not cleared by SetLevelType, so each row needs a HUD of its
        // own.
        scene = &engine.loadSceneNow(c.name);
        GpUiManager& h = *make();
        for (int code : c.codes) h.SetLevelType(code);
        EXPECT_EQ(h.isShootingLevel, c.shooting) << c.name;
        EXPECT_EQ(h.isRescueLevel, c.rescue) << c.name;
        EXPECT_EQ(h.isDualLevel, c.dual) << c.name;
    }
}

// One set at a time: showing a set hides the others (a flight level's own controls are never
// under the robot's), hiding one leaves the rest as they are.
TEST_F(Hud, OneControlSetShowsAtATime) {
    make();
    struct Case {
        std::function<void(GpUiManager&)> op;
        const char* shown; // "robot jet rcc" as 0/1
    };
    // The rows run in sequence on one HUD, each starting from what the one before left. Hiding the
    // robot set in the fourth row, for example, must keep "010", because the jet set is showing by
    // then. The digits follow the order in which the loop below reads the objects.
    const std::vector<Case> cases = {
        {[](GpUiManager& h) { h.RobotControlsHide(); }, "000"},
        {[](GpUiManager& h) { h.RccControlsActive(); }, "001"},
        {[](GpUiManager& h) { h.JetControlsActive(); }, "010"},
        {[](GpUiManager& h) { h.RobotControlsHide(); }, "010"},
        {[](GpUiManager& h) { h.JetControlsHide(); }, "000"},
        {[](GpUiManager& h) { h.RobotControlsActive(); }, "100"},
        {[](GpUiManager& h) { h.JetControlsActive(); }, "010"},
        {[](GpUiManager& h) { h.ShowControlSet(GpUiManager::kBikeControlSet); }, "001"},
        {[](GpUiManager& h) { h.ShowControlSet(GpUiManager::kNoControlSet); }, "000"},
    };
    int step = 0;
    for (const Case& c : cases) {
        c.op(*hud);
        std::string got;
        for (const char* n : {"RobotControls", "JetControls", "RccControls"}) got += active(n) ? '1' : '0';
        EXPECT_EQ(got, c.shown) << "step " << step++;
    }
}

TEST_F(Hud, AnOpeningSceneHoldsTheControlSetUntilTheObjectivesOk) {
    make();
    // The robot set was visible after make(), so holding has to hide it as well as keep back later
    // requests.
    hud->HoldControlSetsUntilObjective();
    hud->JetControlsActive(); // a flight level asks for its set during the opening
    for (const char* n : {"RobotControls", "JetControls", "RccControls"}) EXPECT_FALSE(active(n)) << n;
    // Closing the objective releases the hold and shows the set asked for in the meantime, the
    // jet's, not the robot set that was there at the start.
    hud->ShowControls(objects["Objective"]);
    EXPECT_TRUE(active("JetControls"));
    EXPECT_FALSE(active("RobotControls"));
}

TEST_F(Hud, ShowControlsClosesTheGivenDialogAndRunsTheBars) {
    make();
    EXPECT_TRUE(hud->isGamePaused) << "the bars wait for the first objective dialog";
    hud->ShowPauseDialogue();
    GameObject* other = objects["Objective"];
    other->setActive(true);
    // Drops the cues logged by the steps so far, so that the first sound entry read below belongs
    // to ShowControls.
    Journal::clear();
    hud->ShowControls(objects["Pause"]);
    EXPECT_FALSE(active("Pause"));
    EXPECT_TRUE(other->activeSelf()) << "only the given dialog closes";
    EXPECT_FALSE(hud->isGamePaused) << "closing the pause dialog un-pauses too";
    EXPECT_EQ(times("sound", "cue", "SetGp").size(), 1u);
    EXPECT_TRUE(Journal::channel("sound")[0]["on"].get<bool>());
    for (const char* n : {"RobotControls", "JetControls", "RccControls"}) EXPECT_EQ(active(n), std::string(n) == "RobotControls");

    hud->HideControls();
    EXPECT_TRUE(hud->isGamePaused);
    EXPECT_FALSE(Journal::channel("sound").back()["on"].get<bool>());
    EXPECT_TRUE(active("RobotControls")) << "hiding pauses, it hides no control";
}

TEST_F(Hud, ObjectiveDialogOpensWithEveryAnnouncedText) {
    make();
    frame();
    hud->ShowObjectiveDialogue("Take down all 5.");
    EXPECT_TRUE(active("Objective"));
    EXPECT_EQ(objective->objectiveText, "Take down all 5.");
    // A new text while the dialog is still open replaces the old one and keeps the dialog up.
    hud->ShowObjectiveDialogue("Again.");
    EXPECT_TRUE(active("Objective"));
    EXPECT_EQ(objective->objectiveText, "Again.");
}

TEST_F(Hud, AnObjectiveClosedWithOkDoesNotComeBack) {
    make();
    frame();
    hud->ShowObjectiveDialogue("Carry them to the hospital.");
    hud->ShowControls(objects["Objective"]); // its OK
    ASSERT_FALSE(active("Objective"));
    // The same text was already confirmed, so the repeat is ignored: it neither reopens the dialog
    // nor pauses the bars again, which would interrupt play.
    hud->ShowObjectiveDialogue("Carry them to the hospital."); // the level's timer announces it again
    EXPECT_FALSE(active("Objective"));
    EXPECT_FALSE(hud->isGamePaused);
}

TEST_F(Hud, PickUpButtonAppearsAtThePersonAndCommonControlsAfterThePickUp) {
    make();
    hud->rescueControls[0]->setActive(false);
    hud->ManagePickUp();
    EXPECT_TRUE(hud->rescueControls[0]->activeSelf());
    hud->pickUpButtonPressed();
    EXPECT_FALSE(hud->rescueControls[0]->activeSelf());
    // The fourth entry starts hidden like the other three, so its staying hidden shows that
    // HasPickedUp goes by index and does not walk the whole list.
    hud->commonControls.push_back(child("Fourth", &hud->gameObject()));
    hud->HasPickedUp();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(hud->commonControls[i]->activeSelf()) << i;
    EXPECT_FALSE(hud->commonControls[3]->activeSelf()) << "only entries 0, 1 and 2";
}

// On the ground the bar snaps to full from 0.99 up and otherwise grows by rate * dt; in the air it
// drains with no snap. At 0.6 per second one frame adds 0.01, so 0.985 ends at 0.995: the snap is
// decided on the value before the refill and would come a frame later.
TEST_F(Hud, StaminaRefillsSnapsAndDrainsPerFrame) {
    struct Case {
        const char* name;
        float fill;
        bool flying, paused;
        float rate; // refill or drain per second
        float expected;
    };
    const float dt = static_cast<float>(kFrame);
    for (const Case& c : std::vector<Case>{{"0.995 snaps to exactly 1 without a refill", 0.995f, false, false, 0.0f, 1.0f},
                                           {"0.99 snaps", 0.99f, false, false, 0.0f, 1.0f},
                                           {"0.985 grows by the rate", 0.985f, false, false, 0.6f, 0.985f + 0.6f * dt},
                                           {"0.985 without a refill stays", 0.985f, false, false, 0.0f, 0.985f},
                                           {"flying drains", 0.5f, true, false, 0.3f, 0.5f - 0.3f * dt},
                                           {"flying near full still drains", 0.995f, true, false, 0.3f, 0.995f - 0.3f * dt},
                                           {"paused on the ground", 0.5f, false, true, 0.6f, 0.5f},
                                           {"paused in the air", 0.5f, true, true, 0.3f, 0.5f}}) {
        scene = &engine.loadSceneNow(c.name);
        make(3);
        // The rate of the other direction is zero, so a HUD that took the wrong branch would leave
        // the bar unchanged and miss the expected value.
        hud->staminaIncreaseAmount = c.flying ? 0.0f : c.rate;
        hud->staminaDecreaseAmount = c.flying ? c.rate : 0.0f;
        hud->staminaFiller->setFillAmount(c.fill);
        hud->isFlying = c.flying;
        hud->isGamePaused = c.paused;
        frame();
        EXPECT_NEAR(hud->staminaFiller->fillAmount(), c.expected, 1e-6f) << c.name;
        // The snap has to give exactly 1, which the tolerance above would not prove. Only the two
        // snapping rows expect this value.
        if (c.expected == 1.0f) {
            EXPECT_EQ(hud->staminaFiller->fillAmount(), 1.0f) << c.name;
        }
    }
}

TEST_F(Hud, StaminaRunningOutLandsTheRobotOnce) {
    make();
    int stops = 0;
    GpUiManager::StopRobotFlying.subscribe(&stops, [&] { ++stops; });
    hud->isGamePaused = false;
    hud->isFlying = true;
    hud->staminaDecreaseAmount = 1.0f;
    hud->staminaIncreaseAmount = 0.0f;
    // At 1.0 per second this lasts about three frames; the rest of the half second gives a
    // repeated landing event time to show itself.
    hud->staminaFiller->setFillAmount(0.05f);
    runUntil(0.5);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(hud->isFlying);
    // Landing switches the bar from draining to refilling, but the refill rate is zero here, so
    // the bar stays at the bottom.
    EXPECT_EQ(hud->staminaFiller->fillAmount(), 0.0f);
}

TEST_F(Hud, TimerRunningOutFailsWithReasonZeroOnItsTimeline) {
    make(3);
    GameConstants::reasonOfFailure = 1; // left over from an earlier attempt
    hud->isGamePaused = false;
    // One frame takes off 1/60, about 0.0167, which is more than the 0.001 left. The timer
    // therefore runs out in the very next frame, and the fill must stop at 0 instead of going
    // negative.
    hud->timerFiller->setFillAmount(0.001f);
    hud->timeDecreaseAmount = 1.0f;
    frame();
    // Read after the frame in which the timer ran out, so it is the moment of failure from which
    // the delays below count.
    const double t0 = Time::time();
    EXPECT_EQ(hud->timerFiller->fillAmount(), 0.0f);
    EXPECT_TRUE(hud->isGamePaused);
    EXPECT_EQ(GameConstants::reasonOfFailure, 0);
    EXPECT_TRUE(GameConstants::levelFailed);
    // The event name counts levels from one, so level 3 is reported as 4.
    EXPECT_EQ(entries("analytics", "event"), (std::vector<std::string>{"level_failed_LevelFailed_4"}));
    EXPECT_EQ(times("sound", "cue", "PlayLevelFailSound"), (std::vector<double>{t0}));
    EXPECT_EQ(times("ads", "call", "showNativeAd").size(), 1u);
    EXPECT_EQ(Journal::channel("ads").back()["call"], "showBanner");
    EXPECT_EQ(Journal::channel("ads").back()["position"], 1) << "banner at the bottom";

    // Each delay is checked from both sides: nothing yet just under one second, and the dialog up
    // just over it. The margin is one frame plus a rounding allowance.
    runUntil(t0 + 1 - kSlack);
    EXPECT_FALSE(active("Fail"));
    runUntil(t0 + 1 + kSlack);
    EXPECT_TRUE(active("Fail"));
    EXPECT_FALSE(active("JetMap"));
    runUntil(t0 + 2 - 2 * kSlack);
    EXPECT_FALSE(hud->reasonsOfLevelFail[0]->activeSelf());
    runUntil(t0 + 2.5);
    EXPECT_TRUE(hud->reasonsOfLevelFail[0]->activeSelf()) << "time ran out";
    EXPECT_FALSE(hud->reasonsOfLevelFail[1]->activeSelf());
    const auto stamp = times("sound", "cue", "PlayStampSound");
    ASSERT_EQ(stamp.size(), 1u);
    // The stamp comes at the end of a chain of waits, each of which may resume a frame late, so
    // the allowance is three slacks, about 0.05 s.
    EXPECT_NEAR(stamp[0], t0 + 2.3, 3 * kSlack);
    const auto ad = times("ads", "call", "showInterstitial");
    ASSERT_EQ(ad.size(), 1u);
    EXPECT_NEAR(ad[0], t0 + 2, kSlack);
    EXPECT_EQ(Journal::channel("ads").back()["placement"], 2);
    EXPECT_EQ(hud->timerFiller->fillAmount(), 0.0f) << "the timer stands still after the failure";
}

TEST_F(Hud, TimerOnlyRunsInRegularLevelsWhileNotPaused) {
    struct Case {
        const char* name;
        int level;
        bool paused;
        bool runs;
    };
    // Levels up to 9 are regular and run the timer; 12 is a special level and does not. One frame
    // takes off 0.1 / 60, enough to bring the full bar below 1.
    for (const Case& c : std::vector<Case>{{"regular", 4, false, true},
                                           {"last regular", 9, false, true},
                                           {"special", 12, false, false},
                                           {"paused", 4, true, false}}) {
        scene = &engine.loadSceneNow(c.name);
        make(c.level);
        hud->isGamePaused = c.paused;
        hud->timeDecreaseAmount = 0.1f;
        frame();
        EXPECT_EQ(hud->timerFiller->fillAmount() < 1.0f, c.runs) << c.name;
    }
}

// A special level reports its failure under one fixed name, without a level number. Its completion
// still uses the numbered form, as the last row of the next test shows.
TEST_F(Hud, SpecialLevelFailureIsADesignEvent) {
    make(12);
    hud->ShowLevelFailDialogue();
    EXPECT_EQ(entries("analytics", "event"), (std::vector<std::string>{"_Divuro_Vir_Level_Failed._"}));
}

// Completing a regular level before the last raises the unlocked level to level + 1 but does not
// lower it: level 3 gives 4 when 3 was unlocked, and leaves 5 alone. Levels 9 and 12 leave the
// stored value as it is. The 150 coins are paid in every row.
TEST_F(Hud, CompletionPaysOnceAndUnlocksByTheRule) {
    struct Case {
        const char* name;
        int level;
        std::optional<int> unlocked; // absent: the key was never stored
        int expected;
    };
    for (const Case& c : std::vector<Case>{{"first level, fresh store", 0, std::nullopt, 1},
                                           {"level 3 with 3 unlocked", 3, 3, 4},
                                           {"replaying 3 with 5 unlocked", 3, 5, 5},
                                           {"last regular level", 9, 9, 9},
                                           {"special level", 12, 9, 9}}) {
        // Reopening the store on an emptied folder removes the key left by the previous row, so
        // the row without a value really starts with it absent.
        fs::remove_all(dir);
        KeyValueStore::open(dir);
        Journal::clear();
        if (c.unlocked) KeyValueStore::global().setInt("LevelsUnlocked", *c.unlocked);
        KeyValueStore::global().setInt("coins", 1000);
        scene = &engine.loadSceneNow(c.name);
        make(c.level);
        hud->ShowLevelCompleteDialogue();
        EXPECT_EQ(KeyValueStore::global().getInt("LevelsUnlocked", 0), c.expected) << c.name;
        EXPECT_EQ(coins(), 1150) << c.name;
        EXPECT_EQ(hud->coinText->text, "1150") << c.name;
        EXPECT_EQ(entries("analytics", "event"), (std::vector<std::string>{"level_completed_LevelCompleted_" + std::to_string(c.level + 1)}))
            << c.name;

        // Both a repeated completion and a late failure must be ignored, or the level would pay
        // twice or log a second event.
        hud->ShowLevelCompleteDialogue();
        hud->ShowLevelFailDialogue();
        EXPECT_EQ(coins(), 1150) << c.name << ": a second request changes nothing";
        EXPECT_EQ(KeyValueStore::global().getInt("LevelsUnlocked", 0), c.expected) << c.name;
        EXPECT_EQ(entries("analytics", "event").size(), 1u) << c.name;
    }
}

TEST_F(Hud, CompleteDialogTimeline) {
    make(3);
    // make() leaves the HUD paused, so the flag is cleared here for the later check to show that
    // completion pauses it.
    hud->isGamePaused = false;
    hud->rescueControls[0]->setActive(true);
    objects["Glow"]->setActive(true);
    frame();
    const double t0 = Time::time();
    hud->ShowLevelCompleteDialogue();
    EXPECT_TRUE(active("Complete")) << "at once";
    EXPECT_FALSE(active("JetMap"));
    EXPECT_TRUE(hud->isGamePaused);
    EXPECT_FALSE(hud->rescueControls[0]->activeSelf());
    EXPECT_TRUE(SoundManager::instance()->levelCompleted);
    EXPECT_FALSE(SoundManager::instance()->playerDied);
    EXPECT_EQ(entries("sound", "cue"), (std::vector<std::string>{"PlayWarningBeepSound", "SetGp", "PlayLevelCompleteSound"}));
    runUntil(t0 + 2 - kSlack);
    EXPECT_FALSE(active("Coins"));
    runUntil(t0 + 2.5);
    EXPECT_TRUE(active("Coins"));
    const auto coin = times("sound", "cue", "PlaycoinSound");
    ASSERT_EQ(coin.size(), 1u);
    // Two slacks, because the coin sound follows two waits in a row, about 2 s and then 0.3 s,
    // each of which may end a frame late.
    EXPECT_NEAR(coin[0], t0 + 2.3, 2 * kSlack);
    const auto ad = times("ads", "call", "showInterstitial");
    ASSERT_EQ(ad.size(), 1u);
    EXPECT_NEAR(ad[0], t0 + 2, kSlack);
}

TEST_F(Hud, FirstOfCompleteAndFailWins) {
    for (bool completeFirst : {true, false}) {
        scene = &engine.loadSceneNow(completeFirst ? "complete first" : "fail first");
        Journal::clear();
        // The store is not reopened between the two passes, so the 150 coins of the first are
        // still there in the second. The payment is checked as a difference for that reason.
        const int before = coins();
        make(2);
        if (completeFirst) {
            hud->ShowLevelCompleteDialogue();
            hud->ShowLevelFailDialogue();
        } else {
            hud->ShowLevelFailDialogue();
            hud->ShowLevelCompleteDialogue();
        }
        // Three seconds outlast both dialog timelines, whose last steps come at about 2.3 s, so
        // anything the losing request had started would be visible by now.
        runUntil(Time::time() + 3);
        EXPECT_EQ(active("Complete"), completeFirst);
        EXPECT_EQ(active("Fail"), !completeFirst);
        EXPECT_EQ(GameConstants::levelComplete, completeFirst);
        EXPECT_EQ(GameConstants::levelFailed, !completeFirst);
        EXPECT_EQ(coins() - before, completeFirst ? 150 : 0);
        EXPECT_EQ(times("ads", "call", "showInterstitial").size(), 1u);
        EXPECT_EQ(times("sound", "cue", "PlayLevelFailSound").size(), completeFirst ? 0u : 1u);
        EXPECT_EQ(times("sound", "cue", "PlayStampSound").size(), completeFirst ? 0u : 1u);
    }
}

TEST_F(Hud, EnablingStartsANewAttemptAndDisablingPutsTheBannerBackOnTop) {
    // Stale results of an earlier attempt, set before make() so that enabling the HUD has
    // something to clear.
    GameConstants::levelComplete = GameConstants::levelFailed = true;
    make(7);
    EXPECT_EQ(hud->levelNumber, 7);
    EXPECT_FALSE(GameConstants::levelComplete);
    EXPECT_FALSE(GameConstants::levelFailed);
    ASSERT_EQ(Journal::channel("ads").size(), 1u);
    EXPECT_EQ(Journal::channel("ads")[0]["call"], "hideNativeAd");
    Journal::clear();
    hud->gameObject().setActive(false);
    std::vector<std::string> calls;
    for (auto& e : Journal::channel("ads")) calls.push_back(e["call"]);
    // The order counts: the native advert and the old banner are taken down before the banner is
    // shown again, now at position 0, where the fail dialog uses 1.
    EXPECT_EQ(calls, (std::vector<std::string>{"hideNativeAd", "hideBanner", "showBanner"}));
    EXPECT_EQ(Journal::channel("ads").back()["position"], 0);
}

// The line at 0.2 belongs to the low range: 0.2 warns and lights the glow, while 0.21 cancels the
// warning. Zero or less is a death while the HUD runs, with the bar held at 0, but counts as plain
// low health while it is paused.
TEST_F(Hud, HealthBarRanges) {
    struct Case {
        const char* name;
        float health;
        bool paused;
        bool glow, warning, cancel, died;
        float bar;
    };
    for (const Case& c : std::vector<Case>{{"full", 1.0f, false, false, false, true, false, 1.0f},
                                           {"just above the line", 0.21f, false, false, false, true, false, 0.21f},
                                           {"on the line", 0.2f, false, true, true, false, false, 0.2f},
                                           {"low", 0.05f, false, true, true, false, false, 0.05f},
                                           {"dead", -5.0f, false, false, false, false, true, 0.0f},
                                           {"zero while paused", 0.0f, true, true, true, false, false, 0.0f}}) {
        scene = &engine.loadSceneNow(c.name);
        make();
        hud->isGamePaused = c.paused;
        std::map<std::string, int> heard;
        for (auto& [name, subscribe] : allEvents()) subscribe(&heard, [&heard, n = name] { ++heard[n]; });
        hud->UpdateHealthBar(c.health);
        EXPECT_EQ(active("Glow"), c.glow) << c.name;
        EXPECT_EQ(heard["ShowWarning"], c.warning ? 1 : 0) << c.name;
        EXPECT_EQ(heard["CancelWarning"], c.cancel ? 1 : 0) << c.name;
        EXPECT_EQ(heard["OnRobotDied"], c.died ? 1 : 0) << c.name;
        EXPECT_FLOAT_EQ(hud->healthBarFiller->fillAmount(), c.bar) << c.name;
        // The listeners point at this row's counter map, which is destroyed at the end of the
        // iteration, so they must go before the next HUD raises anything.
        clearAllEvents();
    }
}

TEST_F(Hud, DeathPausesRecordsTheReasonAndDiesOnlyOnce) {
    make();
    int died = 0, warned = 0;
    GpUiManager::OnRobotDied.subscribe(&died, [&] { ++died; });
    GpUiManager::ShowWarning.subscribe(&warned, [&] { ++warned; });
    hud->isGamePaused = false;
    // Switched on beforehand so that the check below shows death turning the warning off.
    GameConstants::isShowingWarning = true;
    hud->UpdateHealthBar(-5);
    EXPECT_EQ(died, 1);
    EXPECT_EQ(GameConstants::reasonOfFailure, 1);
    EXPECT_FALSE(GameConstants::isShowingWarning);
    EXPECT_TRUE(hud->isGamePaused);
    EXPECT_TRUE(SoundManager::instance()->playerDied);
    EXPECT_FALSE(hud->rescueControls[0]->activeSelf());
    EXPECT_EQ(entries("sound", "cue"), (std::vector<std::string>{"PlayRobotDeathSound", "PlayWarningBeepSound", "SetGp"}));
    // The first death paused the HUD, and that pause is what keeps a second hit from raising
    // OnRobotDied again: the call takes the low-health path and warns instead.
    hud->UpdateHealthBar(0);
    EXPECT_EQ(died, 1) << "the paused HUD takes a second zero as low health";
    EXPECT_EQ(warned, 1);
    EXPECT_FALSE(GameConstants::levelFailed) << "the death sequence opens the fail dialog later";
}

TEST_F(Hud, PauseFreezesTimeAndTheBars) {
    make();
    hud->isGamePaused = false;
    GameConstants::isShowingWarning = true;
    hud->ShowPauseDialogue();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.00001f);
    EXPECT_TRUE(hud->isGamePaused);
    EXPECT_TRUE(active("Pause"));
    EXPECT_FALSE(active("JetMap"));
    EXPECT_FALSE(GameConstants::isShowingWarning);
    EXPECT_EQ(times("ads", "call", "showInterstitial").size(), 1u);
    // Pausing requests its interstitial at once under placement 3, while the fail dialog uses 2
    // and waits about two seconds.
    EXPECT_EQ(Journal::channel("ads").back()["placement"], 3);
}

TEST_F(Hud, TallyTextAndLoadingImage) {
    make();
    hud->UpdateEnemyBar("3/10");
    EXPECT_EQ(hud->criminalCount->text, "3/10");
    // Removes the entries from building the HUD, so the exact list below holds just what
    // ShowLoading logs.
    Journal::clear();
    hud->ShowLoading();
    EXPECT_TRUE(active("Loading"));
    ASSERT_EQ(entries("sound", "cue"), (std::vector<std::string>{"SetGp"}));
    EXPECT_FALSE(Journal::channel("sound")[0]["on"].get<bool>());
}

class RocketButton : public Hud {
protected:
    // Overlay state half-way between the one-second steps, from the moment of the shot.
    std::vector<std::optional<float>> timeline(double t0, int seconds) {
        // One sample per second, taken at t0 + 0.5, t0 + 1.5 and so on; an empty optional means
        // the overlay is hidden, as opposed to visible with a fill of 0. A chain of about 12 waits
        // can drift by some 12 frames, or 0.2 s, which still leaves each sample between the same
        // two steps.
        std::vector<std::optional<float>> out;
        for (int k = 0; k < seconds; ++k) {
            runUntil(t0 + k + 0.5);
            out.push_back(overlay->gameObject().activeSelf() ? std::optional<float>(overlay->fillAmount()) : std::nullopt);
        }
        return out;
    }
    static void expectTimeline(const std::vector<std::optional<float>>& got, const std::vector<std::optional<float>>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k) {
            // Visibility is compared before the fill, because reading the value of an empty
            // optional is undefined. A failed ASSERT leaves just this helper, not the calling
            // test.
            ASSERT_EQ(got[k].has_value(), want[k].has_value()) << "second " << k;
            if (want[k]) {
                // The fill is built up in steps of 0.1, which a float cannot hold exactly, so a
                // small tolerance absorbs the summed rounding.
                EXPECT_NEAR(*got[k], *want[k], 1e-5f) << "second " << k;
            }
        }
    }
};

TEST_F(RocketButton, CoolDownFillsATenthASecondAfterTwoSeconds) {
    make();
    frame();
    const double t0 = Time::time();
    hud->setRocketLauncherButton(false);
    EXPECT_FALSE(rocket->isInteractable());
    // Kept locked past the launcher's 10 s: the tenth step gives exactly 1, the next hides it.
    auto got = timeline(t0, 14);
    // The overlay shows empty at once and gains its first tenth two seconds after the shot. Sample
    // 2, at 2.5 s, reads 0.1; sample 11, at 11.5 s, reads 1.0; by 12.5 s the overlay is hidden.
    expectTimeline(got, {0.0f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, std::nullopt, std::nullopt});
    EXPECT_EQ(got[11].value(), 1.0f);
}

TEST_F(RocketButton, ReadyAgainAfterTenSecondsEmptiesTheOverlayAndEndsTheChain) {
    make();
    frame();
    SoundManager::instance()->playRocketSoundOnce = true;
    const double t0 = Time::time();
    hud->setRocketLauncherButton(false);
    runUntil(t0 + 9.5);
    // Steps have come at 2, 3 and so on up to 9 seconds, eight in all, hence 0.8.
    EXPECT_NEAR(overlay->fillAmount(), 0.8f, 1e-5f);
    hud->setRocketLauncherButton(true);
    EXPECT_TRUE(rocket->isInteractable());
    EXPECT_FALSE(SoundManager::instance()->playRocketSoundOnce) << "the next rocket sounds again";
    auto got = timeline(Time::time(), 5);
    // The overlay stays visible but empty. Five seconds without a step show that the old chain has
    // ended; one left running would go on filling the bar and add to the steps of the next shot.
    expectTimeline(got, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f});

    // The next shot starts a fresh cool-down.
    const double t1 = Time::time();
    hud->setRocketLauncherButton(false);
    expectTimeline(timeline(t1, 4), {0.0f, 0.0f, 0.1f, 0.2f});
}

TEST_F(RocketButton, ReadyWhileAlreadyReadyHidesTheOverlayAndClearsTheLatch) {
    make();
    // Forced on with no shot before it, so the button is already usable. In this case the ready
    // call hides the overlay, whereas after a cool-down it leaves it visible and empty.
    overlay->gameObject().setActive(true);
    SoundManager::instance()->playRocketSoundOnce = true;
    hud->setRocketLauncherButton(true);
    EXPECT_FALSE(overlay->gameObject().activeSelf());
    EXPECT_TRUE(rocket->isInteractable());
    EXPECT_FALSE(SoundManager::instance()->playRocketSoundOnce);
}

} // namespace
} // namespace iw::game

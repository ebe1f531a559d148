/*
 * Tests the scenario language in three layers. The parse tests need no engine and check that bad
 * text is refused with its file and line. The next layer runs scripts frame by frame in a small
 * scene where controls are reached by path, with a counter component showing which events arrived.
 * The last adds a real UI with overlapping canvases, where a tap must land on the screen as a
 * finger's would. Most of these tests compare the text returned by one helper, which is empty when
 * the script passed and otherwise holds its failure.
 */
#include "app/ScriptRunner.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Control.h"
#include "engine/input/Input.h"
#include "engine/core/Journal.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "kits/ads/DemoAdService.h"
#include "kits/ads/RecordingAdService.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace iw::app {
namespace {

TEST(ScriptParse, BadLinesNameFileAndLine) {
    struct Case {
        std::string text;
        std::string messagePart;
    };
    const std::vector<Case> cases = {
        {"jump", "s.txt:1: unknown command 'jump'"},
        {"\n\nwait", "s.txt:3: usage: wait SECONDS"},
        {"wait soon", "'soon' is not a number"},
        {"wait -1", "a wait cannot be negative"},
        {"wait-frames 2.5", "wait-frames needs a whole number"},
        {"tap", "usage: tap PATH"},
        {"axis Horizontal", "usage: axis NAME VALUE"},
        {"set bool k 1", "usage: set int|float|string"},
        {"set int coins many", "'many' is not an int"},
        {"assert shiny /A", "unknown assertion 'shiny'"},
        {"assert field /A:T.f = 3", "usage: assert field"},
        {"assert field /A:T.f == {bad", "the value must be JSON"},
        {"assert store int coins == x", "'x' is not an int"},
        {"echo \"open", "unclosed quote"},
        {"call /A NoDot", "usage: call"},
        {"ads", "usage: ads rewarded-available true|false | ads complete-rewarded"},
        {"ads rewarded-available maybe", "usage: ads"},
        {"ads complete-rewarded now", "usage: ads"},
        {"ads show-banner", "usage: ads"},
        {"\naxis Horizontal 1e39", "s.txt:2: '1e39' is out of range"},
        {"tilt 0 1e999 0", "s.txt:1: '1e999' is not a number"},
        {"set float volume -4e38", "s.txt:1: '-4e38' is out of range"},
        {"wait 1e999", "s.txt:1: '1e999' is not a number"},
    };
    for (const Case& c : cases) {
        try {
            Script::parse(c.text, "s.txt");
            // Reached when the parser takes bad text. ADD_FAILURE does not stop the loop, so the
            // other cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.text << " gave: " << e.what();
        }
    }
}

TEST(ScriptParse, CommentsBlankLinesAndQuotes) {
    Script s = Script::parse("# intro\n\n  wait 1  # a second\nset string name \"Iron Wing\"\n", "s.txt");
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].line, 3);
    // The arguments leave out the command word: "string", "name", then the quoted text as one
    // argument without its quotes.
    EXPECT_EQ(s.commands[1].args[2], "Iron Wing");
}

// Counts what reached it. Listeners add different amounts, so the total tells which events fired.
class Lamp : public Component {
public:
    int lit = 0;
    void Light(int n) { lit += n; }
};
// Registration happens when the test program starts, before a test runs. Scripts must use the
// registered name, TestScriptLamp, and not the class name.
const auto reg = registerComponent<Lamp>("TestScriptLamp", [](TypeBuilder<Lamp>& t) {
    t.field("lit", &Lamp::lit).op("Light", &Lamp::Light);
});

// Opens a dialog mid-script, as the game does.
class Shutter : public Component {
public:
    Ref<GameObject> panel;
    void Open() {
        // Does nothing when the reference no longer leads to an object.
        if (GameObject* p = panel.get()) p->setActive(true);
    }
};
const auto regShutter = registerComponent<Shutter>("TestScriptShutter", [](TypeBuilder<Shutter>& t) { t.op("Open", &Shutter::Open); });

// A panel with a lamp and one child button, where a click adds 1 to the lamp. There is no UI
// system here, so commands that need a screen fail by design.
class Scenario : public ::testing::Test {
protected:
    Scenario() {
        // Clock and input are static and would otherwise carry over from the previous test.
        Time::reset();
        Input::reset();
        // Journal assertions count from this test's start, not from whatever ran before it.
        Journal::clear();
        dir = std::filesystem::temp_directory_path() / ("iw-script-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Opened on a folder that was just emptied, so each test starts with no stored keys.
        KeyValueStore::open(dir);
        scene = &engine.loadSceneNow("s");
        GameObject* panel = scene->createObject("Panel");
        lamp = panel->addComponent<Lamp>();
        GameObject* b = scene->createObject("Button", panel);
        button = b->addComponent<Control>();
        button->onClick.addListener(this, [this](const json&) { lamp->Light(1); });
    }
    ~Scenario() override { std::filesystem::remove_all(dir); }

    // Runs a scenario to its end (or failure) within a frame budget.
    std::string play(const std::string& text, int maxFrames = 600) {
        // The runner is a local that the engine knows by address, so it must be removed again
        // before this function returns. The loop stops at the script's end, its first failure or
        // the frame budget; 600 frames are ten unscaled seconds.
        ScriptRunner runner(Script::parse(text, "t.txt"));
        engine.addSystem(&runner);
        for (int i = 0; i < maxFrames && !runner.finished() && !runner.failed(); ++i) engine.frame(1.0 / 60);
        engine.removeSystem(&runner);
        return runner.failure();
    }

    std::filesystem::path dir;
    Engine engine;
    Scene* scene = nullptr;
    Lamp* lamp = nullptr;
    Control* button = nullptr;
};

TEST_F(Scenario, CommandsDriveTheGame) {
    // The running total is 1 + 1 = 2 from two presses, 7 after the call adds 5, and 8 because
    // press-down and press-up together make one click. The second press leaves out the leading
    // slash, which must mean the same path.
    EXPECT_EQ(play("press /Panel/Button\npress Panel/Button\nassert field /Panel:TestScriptLamp.lit == 2\n"
                   "call /Panel TestScriptLamp.Light 5\nassert field /Panel:TestScriptLamp.lit == 7\n"
                   "press-down /Panel/Button\npress-up /Panel/Button\nassert field /Panel:TestScriptLamp.lit == 8\n"
                   "axis Horizontal 0.5\nback\nset float musicValue 0.25\nassert store float musicValue == 0.25\n"
                   "set string name Ada\nassert store string name == Ada\n"),
              "");
    // The axis keeps its value after the script that set it has ended.
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.5f);
}

TEST_F(Scenario, WaitsUseGameTimeRealTimeAndFrames) {
    // The half speed holds for the whole test. One game second then takes two unscaled ones, while
    // wait-real still takes one, which shows that it ignores the scale.
    Time::setTimeScale(0.5f);
    int64_t f0 = Time::frameCount();
    EXPECT_EQ(play("wait 1"), "");
    EXPECT_NEAR(Time::unscaledTime(), 2.0, 0.05) << "one game second at half speed";
    double r0 = Time::unscaledTime();
    EXPECT_EQ(play("wait-real 1"), "");
    EXPECT_NEAR(Time::unscaledTime() - r0, 1.0, 0.05);
    f0 = Time::frameCount();
    EXPECT_EQ(play("wait-frames 10"), "");
    // With f0 at 100 the wait begins in frame 101 and ends in frame 111.
    EXPECT_EQ(Time::frameCount() - (f0 + 1), 10) << "ten frames after the one the wait began in";
}

TEST_F(Scenario, FailuresNameTheLine) {
    struct Case {
        std::string text;
        std::string failure;
    };
    // One scene and one store serve all the cases, so their order matters: the one expecting coins
    // to be absent must come before the one that sets them to 5. Likewise no earlier case may
    // light the lamp that is expected to be 0.
    const std::vector<Case> cases = {
        {"wait 0.1\nassert active /Nowhere", "t.txt:2: assert failed: '/Nowhere' should be active but does not exist"},
        {"assert field /Panel:TestScriptLamp.lit == 3", "t.txt:1: assert failed: /Panel:TestScriptLamp.lit is 0, expected 3"},
        {"assert store int coins == 5", "t.txt:1: assert failed: store int 'coins' is absent, expected 5"},
        {"press /Panel", "t.txt:1: '/Panel' has no control to press"},
        {"press-up /Panel/Button", "t.txt:1: '/Panel/Button' is not held"},
        {"release /Panel/Button", "t.txt:1: '/Panel/Button' is not held"},
        {"tap /Panel/Button", "t.txt:1: no on-screen UI in this run to tap '/Panel/Button'"},
        {"assert log \"never written\"", "t.txt:1: assert failed: no log line contains"},
        {"call /Panel TestScriptLamp.Dance", "t.txt:1: TestScriptLamp has no operation 'Dance'"},
        {"assert journal sound count 1", "t.txt:1: assert failed: journal 'sound' has 0 entries, expected 1"},
        {"assert store coins absent\nset int coins 5\nassert store coins absent", "t.txt:3: assert failed: store key 'coins' is set, expected absent"},
        {"echo x\nassert journal ads lacks nothing\nassert journal ads contains nothing", "t.txt:3: assert failed: no entry of journal 'ads'"},
    };
    // Compares just as many characters as the case gives, so an expected text may stop before a
    // variable tail, such as the log search's.
    for (const Case& c : cases) EXPECT_EQ(play(c.text).substr(0, c.failure.size()), c.failure) << c.text;
}

TEST_F(Scenario, RefusedPressOnDisabledOrInactiveControl) {
    button->interactable = false;
    EXPECT_EQ(play("press /Panel/Button"), "t.txt:1: '/Panel/Button' refused the press (not interactable)");
    // Made interactable again so that the second refusal can come from the inactive object alone.
    button->interactable = true;
    button->gameObject().setActive(false);
    EXPECT_EQ(play("press /Panel/Button"), "t.txt:1: '/Panel/Button' refused the press (inactive)");
    // Neither refused press may reach the click listener.
    EXPECT_EQ(lamp->lit, 0);
}

TEST_F(Scenario, AdvertCommandsDriveTheRecordingAndDemoBackEnds) {
    Journal::clear();
    int rewards = 0;
    // The event is static and the listener refers to a local, so it has to be unsubscribed before
    // the test returns.
    kits::AdService::RewardedVideoCompleted.subscribe(this, [&] { ++rewards; });

    auto rec = std::make_unique<kits::RecordingAdService>();
    // Ownership moves to the service holder on the next line. This pointer is used just while the
    // recording service is the current one.
    kits::RecordingAdService* recording = rec.get();
    kits::AdService::setCurrent(std::move(rec));
    EXPECT_EQ(play("ads rewarded-available false\nads complete-rewarded\n"
                   "assert journal ads contains rewardedVideoCompleted"),
              "");
    EXPECT_FALSE(recording->rewardedAvailable);
    EXPECT_EQ(rewards, 1);

    // The demo cards are pressed by path like any other control.
    auto demo = std::make_unique<kits::DemoAdService>();
    kits::DemoAdService* cards = demo.get();
    // The demo service is an engine system as well as the current advert service. It must leave
    // the engine before the holder lets go of it at the end.
    engine.addSystem(cards);
    kits::AdService::setCurrent(std::move(demo));
    cards->showRewardedVideo(4);
    EXPECT_EQ(play("assert active /DemoAds/Rewarded\nads complete-rewarded\npress /DemoAds/Rewarded/Close\n"
                   "assert inactive /DemoAds/Rewarded"),
              "");
    // One reward from each back end. Closing the card after the completed video must not add
    // another.
    EXPECT_EQ(rewards, 2);
    EXPECT_EQ(play("ads complete-rewarded"), "t.txt:1: no rewarded video is showing");
    EXPECT_EQ(play("ads rewarded-available false"), "");
    EXPECT_FALSE(cards->rewardedAvailable);
    engine.removeSystem(cards);

    // Clearing the service puts the 'none' back end in place, which the next script's failure
    // names.
    kits::AdService::setCurrent(nullptr);
    EXPECT_EQ(play("ads complete-rewarded"),
              "t.txt:1: the 'none' advert back end has no rewarded videos (run with --ads recording or demo)");
    kits::AdService::RewardedVideoCompleted.unsubscribe(this);
}

// A 1920x1080 screen whose canvas units are pixels: FIRE bottom-right, a dialog canvas above.
class OnScreen : public Scenario {
protected:
    // The base constructor has already made the scene and the lamp, so the listeners can use them.
    OnScreen() {
        ui.setScreenSize({1920, 1080});
        engine.addSystem(&ui);
        GameObject* hud = scene->createObject("HUD");
        hud->addComponent<ui::Canvas>();
        hud->addComponent<ui::RectTransform>();
        // The button covers x 1620 to 1780 and y 120 to 280. The panel placed below spans 1300 to
        // 1900 and 0 to 600, so once it is shown it hides the whole button.
        fire = place("Fire", hud, {1700, 200}, {160, 160})->addComponent<ui::Button>();
        // Click, press and release add 1, 10 and 100, so the decimal digits count each event
        // separately: 110 is a press and a release without a click.
        fire->onClick.addListener(this, [this](const json&) { lamp->Light(1); });
        fire->onPress.addListener(this, [this](const json&) { lamp->Light(10); });
        fire->onRelease.addListener(this, [this](const json&) { lamp->Light(100); });
        dialogs = scene->createObject("Dialogs");
        dialogs->addComponent<ui::Canvas>()->sortOrder = 1;
        dialogs->addComponent<ui::RectTransform>();
        panel = place("Panel", dialogs, {1600, 300}, {600, 600});
        // Hidden at first, so the button can be touched until a test or the shutter shows the
        // panel.
        panel->setActive(false);
        dialogs->addComponent<Shutter>()->panel = panel;
    }
    // The UI system is a member here and is destroyed before the engine in the base class, so it
    // has to be taken out first.
    ~OnScreen() override { engine.removeSystem(&ui); }

    GameObject* place(const std::string& name, GameObject* parent, glm::vec2 center, glm::vec2 size) {
        GameObject* o = scene->createObject(name, parent);
        auto* rt = o->addComponent<ui::RectTransform>();
        // Both anchors sit in the parent's corner at 0,0, which makes the anchored position a
        // plain screen coordinate.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        // The image is what a touch hits. With its raycastTarget off, a tap on the same spot finds
        // nothing.
        o->addComponent<ui::Image>();
        return o;
    }

    ui::UiSystem ui;
    ui::Button* fire = nullptr;
    GameObject* dialogs = nullptr;
    GameObject* panel = nullptr;
};

TEST_F(OnScreen, TapAndHoldPressWhereAFingerWould) {
    // A tap is press, release and click, 10 + 100 + 1 = 111. The hold adds just the press, giving
    // 121, and the release adds 100 + 1, giving 222.
    EXPECT_EQ(play("tap /HUD/Fire\nassert field /Panel:TestScriptLamp.lit == 111\n"
                   "hold /HUD/Fire\nassert field /Panel:TestScriptLamp.lit == 121\nwait 0.2\n"
                   "release /HUD/Fire\nassert field /Panel:TestScriptLamp.lit == 222\n"),
              "");
    EXPECT_FALSE(fire->pressed());
    EXPECT_FALSE(ui.pointerIsDown(10));
}

TEST_F(OnScreen, APressThatNoFingerCouldMakeFailsNamingWhy) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string failure;
        bool pressByPath; // the component-test verb still reaches the control
    };
    // A tap depends on what lies at the button's centre, a press by path does not. So the press
    // still works when the button is covered, off screen or on a disabled canvas, and it is not
    // tried when the button itself is inactive or not interactable.
    const std::vector<Case> cases = {
        {"covered by a dialog", [this] { panel->setActive(true); },
         "t.txt:1: cannot tap '/HUD/Fire': the touch at 1700,200 is taken by '/Dialogs/Panel'", true},
        {"pushed off screen", [this] { fire->getComponent<ui::RectTransform>()->anchoredPosition = {2000, 200}; },
         "t.txt:1: cannot tap '/HUD/Fire': its centre 2000,200 is off the 1920,1080 screen", true},
        {"hidden", [this] { fire->gameObject().setActive(false); },
         "t.txt:1: cannot tap '/HUD/Fire': it is hidden (inactive)", false},
        {"its canvas switched off", [this] { scene->find("/HUD")->getComponent<ui::Canvas>()->setEnabled(false); },
         "t.txt:1: cannot tap '/HUD/Fire': it is not on a shown canvas", true},
        {"not interactable", [this] { fire->interactable = false; },
         "t.txt:1: '/HUD/Fire' refused the tap (not interactable)", false},
        {"nothing to touch", [this] { fire->getComponent<ui::Image>()->raycastTarget = false; },
         "t.txt:1: cannot tap '/HUD/Fire': the touch at 1700,200 is taken by nothing (no touchable graphic there)", true},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(play("tap /HUD/Fire"), c.failure) << c.name;
        // Checked before the press by path, which lights the lamp when it works.
        EXPECT_EQ(lamp->lit, 0) << c.name;
        if (c.pressByPath) {
            EXPECT_EQ(play("press /HUD/Fire"), "") << "press goes by path: " << c.name;
        }
        // Back to the starting screen for the next case.
        panel->setActive(false);
        fire->gameObject().setActive(true);
        fire->interactable = true;
        fire->getComponent<ui::RectTransform>()->anchoredPosition = {1700, 200};
        fire->getComponent<ui::Image>()->raycastTarget = true;
        scene->find("/HUD")->getComponent<ui::Canvas>()->setEnabled(true);
        // The press by path may have raised the count, and the next case expects 0 again.
        lamp->lit = 0;
    }
}

TEST_F(OnScreen, AHeldFingerKeepsItsControlAndLiftsWhereItWentDown) {
    // A dialog opening over a held button does not take the finger from it; the lift there is
    // outside the button, so it releases without a click.
    EXPECT_EQ(play("hold /HUD/Fire\nhold /HUD/Fire"), "t.txt:2: '/HUD/Fire' is already held");
    // The earlier script ended while still holding the button, and that hold must not pass to a
    // new runner.
    EXPECT_EQ(play("release /HUD/Fire"), "t.txt:1: '/HUD/Fire' is not held") << "each run has its own fingers";
    EXPECT_FALSE(fire->pressed()) << "a run that ends lifts its fingers";
    // The hold in the first script already added to the count.
    lamp->lit = 0;
    // The finger goes down on the button and comes up at the same point, which the opened panel
    // now covers. The button still gets its release, but the lift counts as outside it.
    EXPECT_EQ(play("hold /HUD/Fire\ncall /Dialogs TestScriptShutter.Open\nwait 0.1\nrelease /HUD/Fire"), "");
    EXPECT_FALSE(fire->pressed());
    EXPECT_EQ(lamp->lit, 10 + 100) << "a press and a release, no click";
}

} // namespace
} // namespace iw::app

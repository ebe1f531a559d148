/*
 * Plays clips on a small robot, arm and light hierarchy and checks the poses, weights and events
 * that come out. Clip data is JSON read through FieldTraits, as the fixture's addClips() does
 * before handing each clip to the player. Events call ClipProbe.Mark by name, and the probe writes
 * label and game time to one list that the tests read back. Since that list is static, it has to
 * be emptied between runs.
 */
#include "engine/anim/ClipPlayer.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Assets.h"
#include "tests/engine/core/Fixture.h"

#include <filesystem>
#include <fstream>

namespace iw::test {
namespace {

// Receives clip events and notes when they came.
struct ClipProbe : Component {
    // One list serves all probes, so calls on the robot and on the arm end up in the same order of
    // arrival. Being static, it outlives a single test.
    static std::vector<std::pair<std::string, double>>& calls() {
        static std::vector<std::pair<std::string, double>> c;
        return c;
    }
    void Mark(std::string label) { calls().emplace_back(label, Time::time()); }
};

// Runs when the program starts, before any test, so that clip data can find "ClipProbe.Mark" by
// name. The bad-data test below also relies on it: Mark takes one argument, and Nope is not
// registered.
const auto probeReg = registerComponent<ClipProbe>("ClipProbe", [](TypeBuilder<ClipProbe>& t) { t.op("Mark", &ClipProbe::Mark); });

class ClipPlayerTest : public EngineTest {
protected:
    // Builds Robot/Arm/Light, the paths that the tracks below refer to. Automatic play is off, so
    // a clip runs only when a test starts it.
    ClipPlayerTest() {
        ClipProbe::calls().clear();
        robot = scene->createObject("Robot");
        arm = scene->createObject("Arm", robot);
        light = scene->createObject("Light", arm);
        robot->addComponent<ClipProbe>();
        player = robot->addComponent<ClipPlayer>();
        player->playAutomatically = false;
    }

    // Goes through the same reader as the bad-data test, so malformed JSON throws here instead of
    // reaching the player.
    void addClips(const json& j) {
        ClipSet set;
        FieldTraits<ClipSet>::read(set, j, nullptr);
        for (auto& c : set.clips) player->addClip(c);
    }

    // Drops the times and keeps the order in which the events fired.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (auto& [l, t] : ClipProbe::calls()) out.push_back(l);
        return out;
    }

    GameObject* robot;
    GameObject* arm;
    GameObject* light;
    ClipPlayer* player;
};

// Paths are relative to the object that holds the player, and the scale track, having no path,
// moves the robot itself. Between keys the position follows x = 2t, which the expected values
// below are worked out from.
const json kReach = json::parse(R"([{
    "name": "reach", "length": 1,
    "tracks": [
        {"path": "Arm", "property": "position", "keys": [[0, [0, 0, 0]], [1, [2, 0, 0]]]},
        {"path": "Arm", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]},
        {"path": "Arm/Light", "property": "active", "keys": [[0, true], [0.5, false]]},
        {"property": "scale", "keys": [[0, [1, 1, 1]], [1, [3, 3, 3]]]}
    ]
}])");

// At 0.25 s, x is 2 * 0.25 = 0.5, the turn is 90 * 0.25 = 22.5 degrees and the scale is 1 + 2 *
// 0.25 = 1.5. Activation is not blended: it holds true until the key at 0.5, so the light is off
// at 0.75 s.
TEST_F(ClipPlayerTest, SamplesPositionRotationScaleAndActivationOfDescendants) {
    addClips(kReach);
    ASSERT_TRUE(player->play("reach"));
    seconds(0.25);
    EXPECT_NEAR(arm->transform().localPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(arm->transform().localEulerAngles().y, 22.5f, 1e-2f);
    EXPECT_NEAR(robot->transform().localScale().y, 1.5f, 1e-4f);
    EXPECT_TRUE(light->activeSelf());
    seconds(0.5);
    EXPECT_FALSE(light->activeSelf());
    EXPECT_NEAR(arm->transform().localPosition().x, 1.5f, 1e-4f);
}

struct WrapCase {
    const char* wrap;
    double after;
    float x;       // arm position at `after`
    bool playing;
};

// The clip is 1 s long with x = 2t. At 1.25 s, loop is at 0.25 again, giving 0.5, while pingPong
// is on its way back at 0.75, giving 1.5. Both once and clamp hold the end pose of 2.0, but only
// clamp still counts as playing.
TEST_F(ClipPlayerTest, WrapModesDecideWhatHappensAfterTheEnd) {
    const std::vector<WrapCase> cases = {
        {"once", 1.5, 2.0f, false},
        {"clamp", 1.5, 2.0f, true},
        {"loop", 1.25, 0.5f, true},
        {"pingPong", 1.25, 1.5f, true},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.wrap);
        // A copy with its own name for each mode, so the clips added by earlier rows stay
        // separate.
        json clip = kReach;
        clip[0]["name"] = std::string("reach-") + c.wrap;
        clip[0]["wrap"] = c.wrap;
        addClips(clip);
        player->play(clip[0]["name"]);
        seconds(c.after);
        EXPECT_NEAR(arm->transform().localPosition().x, c.x, 1e-3f);
        EXPECT_EQ(player->isPlaying(), c.playing);
    }
}

// In 2.25 s there are two full passes of three events, plus the start of a third: seven calls. At
// a wrap, the event at the end must come before the one at time 0, although both fall on the same
// moment.
TEST_F(ClipPlayerTest, EventsFireOncePerPassAlsoOnLoopWrapInOrder) {
    addClips(json::parse(R"([{
        "name": "walk", "length": 1, "wrap": "loop",
        "events": [
            {"time": 0, "call": "ClipProbe.Mark", "args": ["start"]},
            {"time": 0.5, "call": "ClipProbe.Mark", "args": ["step"]},
            {"time": 1, "call": "ClipProbe.Mark", "args": ["end"]}
        ]
    }])"));
    player->play("walk");
    seconds(2.25);
    EXPECT_EQ(labels(), (std::vector<std::string>{"start", "step", "end", "start", "step", "end", "start"}));
}

TEST_F(ClipPlayerTest, EventTimesScaleWithClipSpeed) {
    struct SpeedCase {
        float speed;
        double expectedAt; // game seconds after play
    };
    for (SpeedCase c : {SpeedCase{1.0f, 0.6}, SpeedCase{1.2f, 0.5}, SpeedCase{1.5f, 0.4}}) {
        SCOPED_TRACE(c.speed);
        // The constructor empties the list once per test, not once per pass, and the check for a
        // single call needs it empty. The clip is added again under the same name each time and
        // must still fire just once.
        ClipProbe::calls().clear();
        addClips(json::parse(R"([{"name": "converttobike", "length": 2,
            "events": [{"time": 0.6, "call": "ClipProbe.Mark", "args": ["swap"]}]}])"));
        player->setSpeed("converttobike", c.speed);
        const double t0 = Time::time();
        player->play("converttobike");
        seconds(3.0);
        ASSERT_EQ(ClipProbe::calls().size(), 1u);
        // Events are noticed when a frame runs, so the time may be off by one frame of 1/60 s.
        EXPECT_NEAR(ClipProbe::calls()[0].second - t0, c.expectedAt, 1.0 / 60.0 + 1e-6);
        EXPECT_FLOAT_EQ(player->clipLength("converttobike"), 2.0f);
        EXPECT_NEAR(player->playDuration("converttobike"), 2.0f / c.speed, 1e-5f);
    }
}

// The robot has a probe too. If a missing target fell back to the player's own object, "lost"
// would turn up in the list.
TEST_F(ClipPlayerTest, EventTargetsAChildPathAndMissingTargetsAreSkipped) {
    arm->addComponent<ClipProbe>();
    addClips(json::parse(R"([{"name": "grab", "length": 0.5, "events": [
        {"time": 0.1, "target": "Arm", "call": "ClipProbe.Mark", "args": ["arm"]},
        {"time": 0.2, "target": "Nowhere", "call": "ClipProbe.Mark", "args": ["lost"]}]}])"));
    player->play("grab");
    seconds(1.0);
    EXPECT_EQ(labels(), (std::vector<std::string>{"arm"}));
}

// Half way through the 0.5 s fade both weights are 0.5, so x is 0 * 0.5 + 4 * 0.5 = 2. Idle is at
// 0.5 when the fade starts and reaches its event at 0.9 after 0.4 s, while it is still playing at
// a low weight, yet it must not fire.
TEST_F(ClipPlayerTest, CrossFadeBlendsByWeightAndOnlyTheIncomingClipFiresEvents) {
    addClips(json::parse(R"([
        {"name": "idle", "length": 1, "wrap": "loop",
         "tracks": [{"path": "Arm", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 0, 0]]]}],
         "events": [{"time": 0.9, "call": "ClipProbe.Mark", "args": ["idle"]}]},
        {"name": "run", "length": 1, "wrap": "loop",
         "tracks": [{"path": "Arm", "property": "position", "keys": [[0, [4, 0, 0]], [1, [4, 0, 0]]]}],
         "events": [{"time": 0.2, "call": "ClipProbe.Mark", "args": ["run"]}]}
    ])"));
    player->play("idle");
    seconds(0.5);
    player->crossFade("run", 0.5f);
    seconds(0.25);
    EXPECT_NEAR(player->weight("idle"), 0.5f, 0.02f);
    EXPECT_NEAR(player->weight("run"), 0.5f, 0.02f);
    EXPECT_NEAR(arm->transform().localPosition().x, 2.0f, 0.1f);
    seconds(0.3);
    EXPECT_FALSE(player->isPlaying("idle"));
    EXPECT_FLOAT_EQ(player->weight("run"), 1.0f);
    EXPECT_FLOAT_EQ(arm->transform().localPosition().x, 4.0f);
    EXPECT_EQ(labels(), (std::vector<std::string>{"run"})); // idle's 0.9 passed while it faded out

    player->crossFade("run", 0.5f); // already playing: keeps its time
    EXPECT_NEAR(player->time("run"), 0.55f, 0.02f);
}

// The wheel stays inactive until its clips and default clip are set, so that its start finds them.
// Unlike the fixture's player, it keeps the preset value of playAutomatically. Playing an unknown
// name returns false.
TEST_F(ClipPlayerTest, DefaultClipPlaysOnStartAndStopEndsEverything) {
    GameObject* o = scene->createObject("Wheel");
    o->setActive(false);
    auto* p = o->addComponent<ClipPlayer>();
    FieldTraits<ClipSet>::read(p->clips, json::parse(R"([{"name": "spin", "length": 1, "wrap": "loop",
        "tracks": [{"property": "rotation", "keys": [[0, [0, 0, 0]], [0.5, [180, 0, 0]], [1, [360, 0, 0]]]}]}])"), nullptr);
    p->defaultClip = "spin";
    o->setActive(true);
    frames(1);
    EXPECT_TRUE(p->isPlaying("spin"));
    EXPECT_FLOAT_EQ(p->defaultClipLength(), 1.0f);
    p->stop();
    EXPECT_FALSE(p->isPlaying());
    EXPECT_FALSE(p->play("missing"));
}

// With game time nearly at a standstill, half a second of frames must still bring the clip half
// way, to x = 1.
TEST_F(ClipPlayerTest, UnscaledClipsRunWhileTheGameIsPaused) {
    addClips(kReach);
    player->unscaledTime = true;
    player->play("reach");
    Time::setTimeScale(0.00001f);
    seconds(0.5);
    EXPECT_NEAR(arm->transform().localPosition().x, 1.0f, 1e-3f);
}

// The message field is a fragment to look for in the error text, not the whole text.
struct BadClip {
    const char* what;
    const char* json;
    const char* message;
};

TEST_F(ClipPlayerTest, BadClipDataIsReportedWithItsPlace) {
    const std::vector<BadClip> cases = {
        {"unknown property", R"([{"name": "a", "tracks": [{"property": "colour", "keys": [[0, [1,1,1]]]}]}])", "unknown track property"},
        {"keys out of order", R"([{"name": "a", "tracks": [{"property": "scale", "keys": [[1, [1,1,1]], [0, [1,1,1]]]}]}])", "keys[1]"},
        {"unknown operation", R"([{"name": "a", "events": [{"time": 0, "call": "ClipProbe.Nope"}]}])", "no operation 'Nope'"},
        {"wrong argument count", R"([{"name": "a", "events": [{"time": 0, "call": "ClipProbe.Mark"}]}])", "takes 1 argument"},
        {"event past the end", R"([{"name": "a", "length": 1, "events": [{"time": 2, "call": "ClipProbe.Mark", "args": ["x"]}]}])", "past the clip's end"},
        {"unknown wrap", R"([{"name": "a", "wrap": "bounce"}])", "unknown wrap mode"},
        {"duplicate names", R"([{"name": "a"}, {"name": "a"}])", "two clips"},
        {"missing file", R"(["anim/none.json"])", "none.json"},
    };
    for (const BadClip& c : cases) {
        SCOPED_TRACE(c.what);
        ClipSet set;
        // Reading without an error is a failure as well. An exception of another type is not
        // caught here, and the test framework reports it.
        try {
            FieldTraits<ClipSet>::read(set, json::parse(c.json), nullptr);
            ADD_FAILURE() << "accepted";
        } catch (const FieldError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(ClipPlayerTest, ClipFilesUnderTheAssetsFolderAreRead) {
    // The assets root is shared state, so it is put back before the first ASSERT, which would
    // leave the test on failure.
    const auto saved = Assets::root();
    const auto dir = std::filesystem::path(IRONWING_TEST_BINARY_DIR) / "anim-assets";
    std::filesystem::create_directories(dir / "anim");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is read.
    std::ofstream(dir / "anim" / "robot.json") << R"({"clips": [{"name": "wave", "length": 0.5}, {"name": "nod", "length": 0.25}]})";
    Assets::setRoot(dir);
    ClipSet set;
    // File names and inline clips can be mixed in one list. The file's clips take the place of its
    // name, in order: wave, nod, then blink.
    FieldTraits<ClipSet>::read(set, json::parse(R"(["anim/robot.json", {"name": "blink", "length": 0.1}])"), nullptr);
    Assets::setRoot(saved);
    ASSERT_EQ(set.clips.size(), 3u);
    EXPECT_EQ(set.clips[1].name, "nod");
    EXPECT_FLOAT_EQ(set.clips[0].length, 0.5f);
}

} // namespace
} // namespace iw::test

/*
 * Runs argument lists through parseCommandLine and checks the Options or the error text that comes
 * back, then follows those options into the functions that use them: applyGameState, realTimeLimit
 * and startScene. A bad line is reported in the error string and an accepted one leaves it empty.
 * applyGameState writes to process-wide state, the current GraphicsSettings and the static fields
 * of GameConstants, so the tests that call it put back the part they change.
 */
#include "app/CommandLine.h"
#include "game/core/GameConstants.h"

#include <gtest/gtest.h>

namespace iw::app {
namespace {

// A value may follow its option as the next argument or after an equals sign, as in --frames=10,
// and both forms can be mixed on one line.
TEST(CommandLine, AcceptedForms) {
    auto r = parseCommandLine({"--headless", "--seconds", "2.5", "--frames=10", "--seed", "7", "--data-dir", "/tmp/x",
                               "--script", "s.txt", "--dump-state", "d.json", "--scene", "demo", "--quiet"});
    // Stops here on an error, since seconds and frames are optionals and dereferencing an empty
    // one below is undefined.
    ASSERT_EQ(r.error, "");
    const Options& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
    EXPECT_EQ(*o.frames, 10);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.scriptFile, "s.txt");
    EXPECT_EQ(o.dumpStateFile, "d.json");
    EXPECT_EQ(o.scene, "demo");
    EXPECT_TRUE(o.quiet);

    auto w = parseCommandLine({"--window", "800x600", "--screenshot", "s.png", "--at", "3"});
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(w.options.windowWidth, 800);
    EXPECT_EQ(w.options.windowHeight, 600);
    EXPECT_EQ(w.options.screenshotFile, "s.png");
    EXPECT_DOUBLE_EQ(w.options.screenshotAt, 3);
    EXPECT_TRUE(parseCommandLine({"--fullscreen"}).options.fullscreen);
    EXPECT_FALSE(parseCommandLine({"--fullscreen", "--windowed"}).options.fullscreen);
    auto notch = parseCommandLine({"--safe-area", "90,0,90.5,24"});
    ASSERT_EQ(notch.error, "");
    EXPECT_EQ(notch.options.safeAreaInsets, (std::array<float, 4>{90, 0, 90.5f, 24}));
}

// A run nobody watches must end even when game time stands still; a window is the player's.
TEST(CommandLine, WindowModeFollowsTheLastWord) {
    // Size and mode are separate: --fullscreen keeps the size given before it, 1024x768 in the
    // sixth case, while --window both sets a size and leaves fullscreen. Arguments therefore take
    // effect left to right, and the last one to touch a setting decides.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int width, height;
        bool fullscreen;
    } cases[] = {
        {"defaults", {}, 1280, 720, false},
        {"a size", {"--window", "800x600"}, 800, 600, false},
        {"fullscreen", {"--fullscreen"}, 1280, 720, true},
        {"windowed after fullscreen", {"--fullscreen", "--windowed"}, 1280, 720, false},
        {"a size means a window", {"--fullscreen", "--window", "1024x768"}, 1024, 768, false},
        {"fullscreen after a size", {"--window=1024x768", "--fullscreen"}, 1024, 768, true},
        {"the last size wins", {"--window", "800x600", "--window", "640x480"}, 640, 480, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = parseCommandLine(c.args);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.windowWidth, c.width);
        EXPECT_EQ(r.options.windowHeight, c.height);
        EXPECT_EQ(r.options.fullscreen, c.fullscreen);
    }
}

// The usage text is made from the same table as the parser: every option is in it.
TEST(CommandLine, UsageListsEveryOption) {
    const std::string text = usage();
    // This list is written out by hand, so a new option is checked only once it is added here.
    for (const char* option : {"--headless", "--seconds", "--frames", "--max-real-seconds", "--seed", "--frame-time",
                               "--data-dir", "--assets", "--scene", "--level", "--script", "--replay", "--dump-state",
                               "--window", "--fullscreen", "--windowed", "--safe-area", "--screenshot", "--at",
                               "--quality", "--render-scale", "--ads", "--analytics", "--quiet", "--stats", "--version",
                               "--help-script", "--help"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST(CommandLine, QualityAndRenderScaleSetTheGraphics) {
    // The current settings are shared by the whole process, so they are saved here and set back at
    // the end for the tests that follow.
    const GraphicsSettings before = GraphicsSettings::current();
    applyGameState(parseCommandLine({"--quality", "low", "--render-scale", "0.75"}).options);
    EXPECT_EQ(GraphicsSettings::current().quality, GraphicsSettings::Quality::Low);
    EXPECT_FALSE(GraphicsSettings::current().shadows);
    EXPECT_FLOAT_EQ(GraphicsSettings::current().renderScale, 0.75f);
    applyGameState(parseCommandLine({"--quality=high"}).options);
    EXPECT_EQ(GraphicsSettings::current().quality, GraphicsSettings::Quality::High);
    EXPECT_FLOAT_EQ(GraphicsSettings::current().renderScale, 0.75f) << "a preset keeps the scale";
    GraphicsSettings::set(before);
}

TEST(CommandLine, HeadlessRunsHaveARealTimeLimit) {
    EXPECT_EQ(realTimeLimit(parseCommandLine({"--headless"}).options), kHeadlessMaxRealSeconds);
    EXPECT_EQ(realTimeLimit(parseCommandLine({"--headless", "--max-real-seconds", "2.5"}).options), 2.5);
    EXPECT_EQ(realTimeLimit(parseCommandLine({}).options), std::nullopt);
    EXPECT_EQ(realTimeLimit(parseCommandLine({"--max-real-seconds", "30"}).options), 30.0);
}

TEST(CommandLine, RejectedWithAClearMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string messagePart;
    };
    // Limits pinned here: levels are whole numbers from 0 to 19, so 20, -1 and 3.5 all fail; the
    // render scale runs from 0.5 to 1, so 0.25 and 2 fall outside. The last case and the one
    // pairing --level 4 with the scene demo fail on the combination of options, not on a single
    // value.
    const std::vector<Case> cases = {
        {{"--fly"}, "unknown option '--fly'"},
        {{"headless"}, "unknown option 'headless'"},
        {{"--seconds"}, "--seconds"},
        {{"--seconds", "soon"}, "--seconds: expects a positive number, got 'soon'"},
        {{"--seconds", "-1"}, "expects a positive number"},
        {{"--frames", "1.5"}, "expects a whole number of frames"},
        {{"--seed", "x"}, "--seed: expects a whole number"},
        {{"--seed", "-3"}, "--seed: expects a whole number"},
        {{"--frame-time", "0"}, "--frame-time: expects a positive number"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--window", "800"}, "--window: expects WIDTHxHEIGHT, got '800'"},
        {{"--window", "10x10"}, "--window: size out of range"},
        {{"--at", "-2"}, "--at: expects a positive number"},
        {{"--max-real-seconds", "0"}, "--max-real-seconds: expects a positive number of seconds, got '0'"},
        {{"--max-real-seconds", "1e999"}, "--max-real-seconds: expects a positive number"},
        {{"--safe-area", "90,0,90"}, "--safe-area: expects four pixel counts L,T,R,B, got '90,0,90'"},
        {{"--safe-area", "90,0,90,0,1"}, "--safe-area: expects four pixel counts"},
        {{"--safe-area", "-5,0,0,0"}, "--safe-area: expects four pixel counts"},
        {{"--safe-area", "a,b,c,d"}, "--safe-area: expects four pixel counts"},
        {{"--ads", "admob"}, "--ads: expects none, demo or recording, got 'admob'"},
        {{"--ads"}, "--ads"},
        {{"--analytics", "cloud"}, "--analytics: expects log, file or recording, got 'cloud'"},
        {{"--level", "20"}, "--level: expects a level from 0 to 19, got '20'"},
        {{"--level", "-1"}, "--level: expects a level from 0 to 19"},
        {{"--level", "3.5"}, "--level: expects a level from 0 to 19"},
        {{"--level", "two"}, "--level: expects a level from 0 to 19"},
        {{"--level", "4", "--scene", "demo"}, "--level plays in the scene GamePlay and cannot start in 'demo'"},
        {{"--quality", "ultra"}, "--quality: expects low, medium or high, got 'ultra'"},
        {{"--render-scale", "2"}, "--render-scale: expects a fraction from 0.5 to 1, got '2'"},
        {{"--render-scale", "0.25"}, "--render-scale: expects a fraction from 0.5 to 1"},
        {{"--replay", "r.json", "--script", "s.txt"}, "--replay plays recorded input and cannot run a --script"},
    };
    for (const Case& c : cases) {
        auto r = parseCommandLine(c.args);
        // A line that is wrongly accepted fails too: its error is empty and cannot contain the
        // expected part. args[0] is read for the message, so each case needs at least one
        // argument.
        EXPECT_NE(r.error.find(c.messagePart), std::string::npos) << c.args[0] << " gave: " << r.error;
    }
}

TEST(CommandLine, ServiceBackEndsAndLevel) {
    struct Case {
        std::vector<std::string> args;
        std::string ads, analytics;
        // An optional keeps level 0, a real level, apart from no level asked for.
        std::optional<int> level;
        std::string scene; // the scene the run starts in
    };
    const std::vector<Case> cases = {
        {{}, "", "", std::nullopt, "Splash"},
        {{"--ads", "recording", "--analytics=file"}, "recording", "file", std::nullopt, "Splash"},
        {{"--ads", "none", "--scene", "demo"}, "none", "", std::nullopt, "demo"},
        {{"--level", "0"}, "", "", 0, "GamePlay"},
        {{"--level=19", "--scene", "GamePlay"}, "", "", 19, "GamePlay"},
    };
    for (const Case& c : cases) {
        auto r = parseCommandLine(c.args);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.ads, c.ads);
        EXPECT_EQ(r.options.analytics, c.analytics);
        EXPECT_EQ(r.options.level, c.level);
        // The second argument is the fallback: a --scene goes before it, and a level starts in
        // GamePlay, so --level 0 gives GamePlay and an empty line gives Splash.
        EXPECT_EQ(startScene(r.options, "Splash"), c.scene);
    }
}

TEST(CommandLine, LevelFlagAsksTheSceneFlowToPlayIt) {
    // GameConstants holds static fields that other tests in the process may have changed; without
    // this reset the first check could see an old PlayLevel.
    game::GameConstants::resetForTests();
    applyGameState(parseCommandLine({"--headless"}).options);
    EXPECT_FALSE(game::GameConstants::PlayLevel) << "no flag, no change";
    applyGameState(parseCommandLine({"--level", "7"}).options);
    EXPECT_EQ(game::GameConstants::currentLevel, 7);
    EXPECT_TRUE(game::GameConstants::PlayLevel);
    game::GameConstants::resetForTests();
}

} // namespace
} // namespace iw::app

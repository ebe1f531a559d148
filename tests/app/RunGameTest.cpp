#include "app/GameApp.h"
#include "HeadlessRun.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Window.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/store/KeyValueStore.h"
#include "kits/ads/AdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include <filesystem>
#include <optional>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <epoxy/gl.h>

namespace iw::app {
namespace {

namespace fs = std::filesystem;

class RunGame : public ::testing::Test {
protected:
    RunGame() {
        dir = fs::temp_directory_path() / ("iw-run-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        o = headlessRun(dir / "data");
        o.dumpStateFile = (dir / "state.json").string();
    }
    ~RunGame() override { fs::remove_all(dir); }
    nlohmann::json dump() const {
        std::ifstream f(o.dumpStateFile);
        return nlohmann::json::parse(f);
    }
    std::string script(const std::string& text) const {
        fs::path p = dir / "s.txt";
        std::ofstream(p) << text;
        return p.string();
    }
    fs::path dir;
    Options o;
};

// Holds game time from its first frame, as a full-screen advert nobody closes does.
class TestTimeHolder : public Component {
public:
    void awake() override { Time::setTimeScale(0.0f); }
};
const auto holderReg = registerComponent<TestTimeHolder>("TestTimeHolder", [](TypeBuilder<TestTimeHolder>&) {});

// Game time standing still must not keep a headless run going for ever: the real-time limit
// ends it, a game-time wait says it cannot end, and both name the cause.
TEST_F(RunGame, HeldGameTimeStillEndsTheRun) {
    fs::path assets = dir / "assets";
    fs::create_directories(assets / "scenes");
    fs::create_directories(assets / "input");
    fs::copy_file(fs::path(IRONWING_ASSET_DIR) / "input/bindings.json", assets / "input/bindings.json");
    fs::copy_file(fs::path(IRONWING_ASSET_DIR) / "settings.json", assets / "settings.json");
    std::ofstream(assets / "scenes/held.json") << R"({"objects": [{"name": "Hold", "components": [{"type": "TestTimeHolder"}]}]})";
    o.assetsDir = assets.string();
    o.scene = "held";
    struct Case {
        const char* name;
        std::optional<double> seconds;
        const char* script;
        double maxReal;
        const char* said;
    };
    const Case cases[] = {
        {"--seconds", 5.0, nullptr, 0.5, "game time is held (time scale 0)"},
        {"script wait", std::nullopt, "wait 2\n", 600, "s.txt:1: wait 2 cannot end: game time has stood still"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        o.seconds = c.seconds;
        o.scriptFile = c.script ? script(c.script) : std::string();
        o.maxRealSeconds = c.maxReal;
        EXPECT_EQ(runGame(o), 1);
        bool said = false;
        const nlohmann::json state = dump();
        for (auto& l : state["log"]) said |= l.get<std::string>().find(c.said) != std::string::npos;
        EXPECT_TRUE(said) << "the log does not say: " << c.said;
        Time::setTimeScale(1.0f);
    }
}

TEST_F(RunGame, TimedHeadlessRunDumpsValidState) {
    o.seconds = 2;
    o.scene = "demo";
    ASSERT_EQ(runGame(o), 0);
    nlohmann::json j = dump();
    EXPECT_GE(j["time"]["gameTime"].get<double>(), 2.0 - 1e-6);
    EXPECT_EQ(j["scene"]["name"], "demo");
    ASSERT_TRUE(j["scene"]["objects"].is_array());
    EXPECT_EQ(j["scene"]["objects"][0]["name"], "Beacon");
    EXPECT_TRUE(j["log"].is_array());
    EXPECT_TRUE(j.contains("store"));
    EXPECT_TRUE(j.contains("journal"));
}

TEST_F(RunGame, DemoScenarioPassesAndItsStoreWriteSurvives) {
    o.scriptFile = std::string(IRONWING_ASSET_DIR) + "/../tests/app/scripts/demo_button.txt";
    o.scene = "demo";
    ASSERT_EQ(runGame(o), 0);
    // A second run reads what the first wrote.
    o.scriptFile = script("assert store int coins == 150\n");
    EXPECT_EQ(runGame(o), 0);
}

TEST_F(RunGame, FailedAssertionExitsNonZeroAndStillDumps) {
    o.scriptFile = script("wait 0.2\nassert active /Panel/Lamp\n");
    o.scene = "demo";
    EXPECT_EQ(runGame(o), 1);
    bool named = false;
    const nlohmann::json state = dump();
    for (auto& l : state["log"]) named |= l.get<std::string>().find("s.txt:2: assert failed") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(RunGame, BadScriptIsUsageErrorAndMissingSceneFails) {
    o.scriptFile = script("fly away\n");
    EXPECT_EQ(runGame(o), 2);
    o.scriptFile.clear();
    o.scene = "no_such_scene";
    o.frames = 1;
    EXPECT_EQ(runGame(o), 1);
}

// A settings file with a bad field: the run starts anyway, says which file and field, keeps that
// field's default, and a flag still overrides the file.
TEST_F(RunGame, BadSettingsAreReportedAndTheGameStillStarts) {
    fs::path assets = dir / "assets";
    fs::create_directories(assets / "scenes");
    fs::create_directories(assets / "input");
    fs::copy_file(fs::path(IRONWING_ASSET_DIR) / "scenes/demo.json", assets / "scenes/demo.json");
    fs::copy_file(fs::path(IRONWING_ASSET_DIR) / "input/bindings.json", assets / "input/bindings.json");
    std::ofstream(assets / "settings.json") << R"({"ads": "fancy", "analytics": "file", "colour": "red"})";
    o.assetsDir = assets.string();
    o.scene = "demo";
    o.frames = 2;
    ASSERT_EQ(runGame(o), 0);
    std::string file = (assets / "settings.json").string();
    std::vector<std::string> errors;
    const nlohmann::json state = dump();
    for (auto& l : state["log"])
        if (l.get<std::string>().rfind(file + ": ", 0) == 0) errors.push_back(l);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind(file + ": field 'ads': unknown back end 'fancy'", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind(file + ": unknown field 'colour'", 0), 0u) << errors[1];
    EXPECT_EQ(kits::AdService::current().backendName(), "demo");
    EXPECT_EQ(kits::AnalyticsSink::current().backendName(), "file");
    kits::AnalyticsSink::current().send("DailyRewardClaimed");
    EXPECT_TRUE(fs::exists(fs::path(o.dataDir) / "analytics.jsonl")) << "in the data folder";

    o.ads = "recording";
    o.analytics = "log";
    ASSERT_EQ(runGame(o), 0);
    EXPECT_EQ(kits::AdService::current().backendName(), "recording");
    EXPECT_EQ(kits::AnalyticsSink::current().backendName(), "log");
    kits::AdService::setCurrent(nullptr);
    kits::AnalyticsSink::setCurrent(nullptr);
}

// The level as the dump shows it: every object with its pose, components and field values,
// plus the game's flags and the store. Left out are what is measured rather than simulated
// (how long the city took to build), what follows the process clock, which runs on through a
// restart (the sky's turn), and the wall-clock stamps of the daily reward.
nlohmann::json levelState(const nlohmann::json& j) {
    nlohmann::json scene = j["scene"];
    std::function<void(nlohmann::json&)> strip = [&](nlohmann::json& o) {
        if (o.contains("components"))
            for (auto& c : o["components"]) {
                c.erase("buildMilliseconds");
                c.erase("skyRotation");
            }
        if (o.contains("children"))
            for (auto& c : o["children"]) strip(c);
    };
    for (auto& o : scene["objects"]) strip(o);
    nlohmann::json flags = j["GameConstants"], store = j["store"];
    flags.erase("difference");
    flags.erase("gameStartTime");
    store.erase("sysString");
    store.erase("differnce");
    return {{"scene", scene}, {"GameConstants", flags}, {"store", store}};
}

TEST_F(RunGame, ARestartedLevelIsMadeAsAFreshStart) {
    o.level = 0;
    o.ads = o.analytics = "recording";
    // Consent first, so that both runs start from the same store.
    o.scriptFile = script("wait 0.5\ntap /Consent/Dialog/Panel/YesButton\nwait 0.5\n");
    ASSERT_EQ(runGame(o), 0);

    o.scriptFile = script("wait 10.2\ntap /HUD/Dialogs/ObjectiveDialog/Panel/OkButton\nwait 1\ntap /HUD/TopBar/PauseButton\nwait-frames 2\n"
                          "tap /HUD/Dialogs/PauseDialog/Panel/RestartButton\nwait-frames 1\nwait 1.5\n");
    ASSERT_EQ(runGame(o), 0);
    ASSERT_EQ(lastRunFigures().sceneSwitchMs.size(), 1u) << "the level restarted once";
    nlohmann::json restarted = levelState(dump());

    // The reload lands one frame after the tap, so the fresh start runs the same frames.
    o.scriptFile = script("wait 1.5\n");
    ASSERT_EQ(runGame(o), 0);
    nlohmann::json fresh = levelState(dump());
    nlohmann::json diff = nlohmann::json::diff(fresh, restarted);
    std::string where;
    for (const auto& d : diff) where += d["path"].get<std::string>() + " -> " + d.value("value", nlohmann::json()).dump() + "\n";
    EXPECT_TRUE(diff.empty()) << diff.size() << " differences:\n" << where;
}

// In a window the start picks the preset for the renderer it finds; --quality and a stored
// choice are applied over that pick, whatever order the start does its work in.
TEST_F(RunGame, AWindowStartsAtTheRenderersPresetUnlessToldOtherwise) {
    std::string renderer, why;
    {
        auto probe = Window::tryOffscreen(64, 64, &why);
        if (!probe) GTEST_SKIP() << "no GL context: " << why;
        renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }
    const GraphicsSettings saved = GraphicsSettings::current();
    using Q = GraphicsSettings::Quality;
    struct Case {
        const char* what;
        const char* stored;
        std::optional<Q> flag;
        Q expected;
    } cases[] = {
        {"first launch", nullptr, std::nullopt, GraphicsSettings::presetForRenderer(renderer)},
        {"--quality medium", nullptr, Q::Medium, Q::Medium},
        {"stored high", "high", std::nullopt, Q::High},
        {"stored low, --quality high", "low", Q::High, Q::High},
    };
    o.headless = false;
    o.frames = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "data");
        if (c.stored) KeyValueStore(dir / "data").setString("graphicsQuality", c.stored);
        o.quality = c.flag;
        GraphicsSettings::set(GraphicsSettings::forPreset(c.expected == Q::High ? Q::Low : Q::High)); // not the answer
        ASSERT_EQ(runGame(o), 0);
        EXPECT_EQ(GraphicsSettings::current().quality, c.expected) << "renderer '" << renderer << "'";
    }
    GraphicsSettings::set(saved);
}

} // namespace
} // namespace iw::app

#include "app/GameApp.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
        o.headless = true;
        o.quiet = true;
        o.dataDir = (dir / "data").string();
        o.dumpStateFile = (dir / "state.json").string();
        o.assetsDir = IRONWING_ASSET_DIR;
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

} // namespace
} // namespace iw::app

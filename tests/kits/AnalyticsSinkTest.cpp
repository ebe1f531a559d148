/*
 * Exercises the sinks that AnalyticsSink::make hands out by name. The file back end is judged by
 * reading back the analytics.jsonl in its directory, the recording one by the entry it puts in the
 * Journal's analytics channel. Both places outlive a single sink, so the tests empty them before
 * sending.
 */
#include "kits/analytics/AnalyticsSink.h"

#include "engine/core/Journal.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace iw::kits {
namespace {

namespace fs = std::filesystem;

TEST(AnalyticsSink, FileSinkAppendsOneJsonLinePerEvent) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("iw-analytics-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int run = 0; run < 2; ++run) { // a second launch adds to the same file
        auto sink = AnalyticsSink::make("file", dir.string());
        ASSERT_NE(sink, nullptr);
        sink->send("level_completed_LevelCompleted_" + std::to_string(run + 1));
        sink->send("_Back_To_Level_Selection_Screen.");
    }
    std::ifstream in(dir / "analytics.jsonl");
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line); // every line on its own
        EXPECT_TRUE(j["unixMs"].is_number()) << line;
        events.push_back(j["event"]);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"level_completed_LevelCompleted_1", "_Back_To_Level_Selection_Screen.",
                                                "level_completed_LevelCompleted_2", "_Back_To_Level_Selection_Screen."}));
    fs::remove_all(dir);
}

TEST(AnalyticsSink, FileSinkThatCannotWriteThrowsForTheAdapterToLog) {
    // A bad directory has to show up on send, not here: a throw from make would fail the test.
    auto sink = AnalyticsSink::make("file", "/nonexistent/iw-analytics");
    EXPECT_THROW(sink->send("DailyRewardClaimed"), std::runtime_error);
}

TEST(AnalyticsSink, BackEndsByName) {
    for (const std::string& name : AnalyticsSink::backendNames()) {
        auto sink = AnalyticsSink::make(name, "/tmp");
        ASSERT_NE(sink, nullptr) << name;
        EXPECT_EQ(sink->backendName(), name);
    }
    EXPECT_EQ(AnalyticsSink::make("cloud", "/tmp"), nullptr);
    // The journal is static, so an earlier entry would otherwise sit at index 0.
    Journal::clear();
    AnalyticsSink::make("recording", "")->send("Contracts_button_pressed.");
    EXPECT_EQ(Journal::channel("analytics").at(0)["event"], "Contracts_button_pressed.");
}

} // namespace
} // namespace iw::kits

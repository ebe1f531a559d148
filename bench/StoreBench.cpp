// Cost of saving preferences: one setter is a whole atomic rewrite of prefs.json with its fsyncs.
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// A folder on the same disk as a player's data folder (not a tmpfs), so fsync costs what it costs.
std::filesystem::path benchFolder(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("iw-bench-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    return dir;
}

// Roughly what the game keeps: progress, coins, robots, volumes, prompts and the reward clock.
void fillLikeTheGame(iw::KeyValueStore& s) {
    s.setFloat("musicValue", 0.6f);
    s.setFloat("fxValue", 0.8f);
    s.setInt("LevelsUnlocked", 4);
    s.setInt("coins", 1250);
    s.setInt("RobotSelectionFirstTime", 1);
    s.setInt("robot1", 1);
    s.setInt("robot2", 0);
    s.setInt("RateUs", 0);
    s.setInt("RateIt", 3);
    s.setString("sysString", "5248512345678901234");
    s.setString("differnce", "03:12:45.1234567");
    s.setInt("ConsentAccepted", 1);
}

// One setInt including the temporary file, its fsync, the backup link, the rename and the
// folder fsync.
void BM_SetIntWithFsync(benchmark::State& state) {
    iw::log::setQuiet(true);
    auto dir = benchFolder("setint");
    {
        iw::KeyValueStore store(dir);
        fillLikeTheGame(store);
        int coins = 0;
        for (auto _ : state) {
            // A new value every time, so no write is skipped as unchanged.
            bool ok = store.setInt("coins", ++coins);
            benchmark::DoNotOptimize(ok);
            if (!ok) state.SkipWithError("the write failed");
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SetIntWithFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the store at start: reading and checking prefs.json.
void BM_OpenStore(benchmark::State& state) {
    iw::log::setQuiet(true);
    auto dir = benchFolder("open");
    {
        iw::KeyValueStore store(dir);
        fillLikeTheGame(store);
    }
    for (auto _ : state) {
        iw::KeyValueStore store(dir);
        benchmark::DoNotOptimize(store.getInt("coins", 0));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();

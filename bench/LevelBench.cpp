// A frame of a level as the player sees it: level 0 (the market square, the robot on foot among
// the looters, the HUD) at 1280x720 on the offscreen GL driver (llvmpipe), through the game's
// own run loop. Two runs that differ only in length give the cost of a frame without the
// start-up. IRONWING_BENCH_ASSETS compares another assets folder (the same level before a
// change of models) with the same binary. BM_Level0Quality runs the same frame at each graphics
// preset (low, medium, high; render scale, cap and vsync at their defaults; then low at 70 %
// render scale) and reports the last
// frame's draw calls and triangles.
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "engine/core/FrameStats.h"
#include "engine/data/Assets.h"
#include "engine/render/GraphicsSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/resource.h>

namespace {

// Processor seconds of the whole process so far, llvmpipe's threads included: on a shared
// machine this counts the work of a frame, where wall time also counts waiting for cores.
double processSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// A preset given to the run as --quality and --render-scale would be: the game applies the
// stored settings at start, over whatever was set before it.
double runFrames(int64_t frames, std::optional<iw::GraphicsSettings::Quality> quality = {}, std::optional<float> renderScale = {}) {
    iw::app::Options o;
    o.quality = quality;
    o.renderScale = renderScale;
    o.headless = true;
    o.level = 0;
    o.frames = frames;
    o.quiet = true;
    o.ads = "none";
    o.analytics = "recording";
    // A screenshot at the end keeps the offscreen GL context drawing every frame.
    o.screenshotFile = (std::filesystem::temp_directory_path() / "iw-bench-level.png").string();
    o.screenshotAt = 1e9;
    o.dataDir = (std::filesystem::temp_directory_path() / "iw-bench-level-data").string();
    std::filesystem::remove_all(o.dataDir);
    if (const char* a = std::getenv("IRONWING_BENCH_ASSETS")) o.assetsDir = a;
    const auto t0 = std::chrono::steady_clock::now();
    iw::app::runGame(o);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Level0Frame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    for (auto _ : state) {
        // At high, as the figure has always been taken, whatever preset a start picks.
        const double shortRun = runFrames(60, iw::GraphicsSettings::Quality::High);
        const double longRun = runFrames(300, iw::GraphicsSettings::Quality::High);
        state.SetIterationTime((longRun - shortRun) / 240.0);
    }
}
BENCHMARK(BM_Level0Frame)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Level0Quality(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    using GS = iw::GraphicsSettings;
    // 3: low with the render scale at 70 %, which the player sets apart from the preset.
    const bool scaled = state.range(0) == 3;
    const auto q = scaled ? GS::Quality::Low : static_cast<GS::Quality>(state.range(0));
    const GS before = GS::current();
    const std::optional<float> scale = scaled ? std::optional<float>(0.7f) : std::nullopt;
    state.SetLabel(scaled ? "low at 70 %" : GS::name(q));
    double work = 0, best = 1e9;
    for (auto _ : state) {
        const double c0 = processSeconds();
        const double shortRun = runFrames(60, q, scale);
        const double c1 = processSeconds();
        const double longRun = runFrames(300, q, scale);
        const double c2 = processSeconds();
        state.SetIterationTime((longRun - shortRun) / 240.0);
        best = std::min(best, (longRun - shortRun) / 240.0);
        work += ((c2 - c1) - (c1 - c0)) / 240.0;
    }
    if (GS::current().quality != q || (scaled && GS::current().renderScale != 0.7f))
        state.SkipWithError("the run did not draw at the preset asked for");
    // The best iteration: on a loaded machine the least disturbed one.
    state.counters["bestMs"] = 1000.0 * best;
    state.counters["processorMs"] = 1000.0 * work / static_cast<double>(state.iterations());
    const auto s = iw::FrameStats::global().summary();
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    GS::set(before);
}
BENCHMARK(BM_Level0Quality)->DenseRange(0, 3)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

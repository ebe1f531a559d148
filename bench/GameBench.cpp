// Whole-game figures: the game run as the player meets it (scenes, city, levels), headless
// unless a benchmark says otherwise. Each iteration is one run in a fresh data folder.
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "engine/render/GraphicsSettings.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace iw {
namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        path = fs::temp_directory_path() / ("ironwing-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string script(const std::string& text) const {
        fs::path p = path / "bench.txt";
        std::ofstream(p) << text;
        return p.string();
    }
    fs::path path;
    static inline int count = 0;
};

app::Options options(const Folder& f, const std::string& script) {
    app::Options o;
    o.headless = true;
    o.quiet = true;
    o.dataDir = (f.path / "data").string();
    o.ads = "recording";
    o.analytics = "recording";
    o.assetsDir = IRONWING_ASSET_DIR;
    if (!script.empty()) o.scriptFile = f.script(script);
    return o;
}

// The consent dialog of a first launch, then the objective's OK: from then on the level plays.
const char* kStartLevel0 = "wait 1\ntap /Consent/Dialog/Panel/YesButton\nwait 9.2\ntap /HUD/Dialogs/ObjectiveDialog/Panel/OkButton\n";
const char* kStartLevel6 = "wait 0.3\ntap /Consent/Dialog/Panel/YesButton\nwait 2.5\ntap /HUD/Dialogs/ObjectiveDialog/Panel/OkButton\n"
                           "axis PlaneVertical 0.2\n";

// A whole level simulated headless, as fast as one core goes: game seconds per real second.
void BM_LevelSimulated(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    double ratio = 0, cpuRatio = 0, load = 0;
    for (auto _ : state) {
        Folder f;
        app::Options o = options(f, level == 0 ? kStartLevel0 : kStartLevel6);
        o.level = level;
        o.seconds = 60.0;
        if (app::runGame(o) != 0) state.SkipWithError("the run failed");
        const app::RunFigures& r = app::lastRunFigures();
        ratio = r.gameSeconds / std::max(r.loopSeconds, 1e-9);
        cpuRatio = r.gameSeconds / std::max(r.loopCpuSeconds, 1e-9);
        load = r.startToFirstFrameMs;
    }
    state.counters["x_real_time"] = ratio;
    // On a loaded machine the wall clock counts the time other work had the core.
    state.counters["x_cpu_time"] = cpuRatio;
    state.counters["start_ms"] = load;
    state.SetLabel(level == 0 ? "level 0, looters in action" : "level 6, the jet");
}
BENCHMARK(BM_LevelSimulated)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);

// Pause -> restart -> first frame of play, several times in one run of level 0 (the pause
// button shows once the objective is taken); the mean and the slowest of the switches, and of
// those the switch itself and the first frame of play. Arg 0 is headless; 1 renders in a window
// (SDL's offscreen driver on llvmpipe) at the high preset, 2 in a window at the preset the game
// picks itself on a first launch on this machine (the label names it).
void BM_LevelRestart(benchmark::State& state) {
    using GS = GraphicsSettings;
    const bool window = state.range(0) != 0;
    const bool ownPick = state.range(0) == 2;
    const size_t restarts = window ? 3 : 5;
    std::string script = "wait 1\ntap /Consent/Dialog/Panel/YesButton\n";
    for (size_t i = 0; i < restarts; ++i)
        script += "wait 10.5\ntap /HUD/Dialogs/ObjectiveDialog/Panel/OkButton\nwait 0.3\ntap /HUD/TopBar/PauseButton\nwait-frames 2\n"
                  "tap /HUD/Dialogs/PauseDialog/Panel/RestartButton\n";
    script += "wait 1\n";
    double mean = 0, worst = 0, loadMs = 0, firstFrameMs = 0;
    size_t switches = 0;
    for (auto _ : state) {
        Folder f;
        app::Options o = options(f, script);
        o.level = 0;
        if (window) {
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            o.headless = false;
            if (!ownPick) o.quality = GS::Quality::High;
        }
        if (app::runGame(o) != 0) state.SkipWithError("the run failed");
        const app::RunFigures& figures = app::lastRunFigures();
        const auto& ms = figures.sceneSwitchMs;
        switches = ms.size();
        double sum = 0;
        worst = 0;
        for (double m : ms) {
            sum += m;
            worst = std::max(worst, m);
        }
        mean = ms.empty() ? 0 : sum / static_cast<double>(ms.size());
        auto meanOf = [](const std::vector<double>& v) {
            double t = 0;
            for (double x : v) t += x;
            return v.empty() ? 0.0 : t / static_cast<double>(v.size());
        };
        loadMs = meanOf(figures.sceneLoadMs);
        firstFrameMs = meanOf(figures.firstFrameMs);
    }
    if (switches != restarts) state.SkipWithError("a restart did not happen");
    state.counters["restart_ms"] = mean;
    state.counters["slowest_ms"] = worst;
    state.counters["load_ms"] = loadMs;
    state.counters["first_frame_ms"] = firstFrameMs;
    state.SetLabel(window ? std::string("window, ") + GS::name(GS::current().quality) + (ownPick ? " (the game's own pick)" : "")
                          : std::string("headless"));
}
BENCHMARK(BM_LevelRestart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// From entering the game to the end of the first frame of the main menu, the splash skipped.
void BM_StartToMenu(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state) {
        Folder f;
        app::Options o = options(f, "");
        o.scene = "GamePlay";
        o.frames = 1;
        if (app::runGame(o) != 0) state.SkipWithError("the run failed");
        ms = app::lastRunFigures().startToFirstFrameMs;
    }
    state.counters["start_ms"] = ms;
}
BENCHMARK(BM_StartToMenu)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace iw
BENCHMARK_MAIN();

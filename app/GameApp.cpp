#include "app/GameApp.h"

#include "app/AppSettings.h"
#include "game/services/MenuLinks.h"
#include "game/services/AdsUtility.h"
#include "game/ui/GraphicsPanel.h"
#include "game/ui/KeyRebinding.h"
#include "game/ui/TouchLayout.h"
#include "app/Replay.h"
#include "app/ScriptRunner.h"
#include "game/services/ProblemReport.h"
#include "app/StateDump.h"
#include "app/StatsOverlay.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/OpenUrl.h"
#include "engine/core/ScreenAwake.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/Window.h"
#include "engine/input/InputBindings.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/ui/InputFeed.h"
#include "engine/ui/SdlInput.h"
#include "engine/ui/UiSystem.h"
#include "engine/store/KeyValueStore.h"
#include "engine/tween/TweenSystem.h"
#include "engine/video/VideoPlayer.h"
#include "kits/ads/DemoAdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include <iw/GeneratedAssets.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>
#include <epoxy/gl.h>
#include <sys/utsname.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <ctime>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace iw::app {
namespace {

std::atomic<bool> g_stop{false};
extern "C" void onSignal(int) { g_stop = true; }

// The first scene a player sees, until the game's own scenes arrive: the demo city block.
constexpr const char* kFirstScene = "Splash";

std::filesystem::path findAssets(const Options& o) {
    if (!o.assetsDir.empty()) return o.assetsDir;
    if (const char* env = std::getenv("IRONWING_ASSETS")) return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto installed = exe.parent_path().parent_path() / "share" / "ironwing" / "assets";
        if (std::filesystem::exists(installed / "scenes")) return installed;
    }
    return IRONWING_ASSET_DIR;
}

// Any touch or click on the screen may end a video that allows it (the splash).
class TouchSkipsVideo : public EventListener {
public:
    ui::InputFeed* feed = nullptr;
    void onEvent(const SDL_Event& e) override {
        if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN) && feed) feed->deliver({ui::InputEvent::Kind::ScreenTouch});
    }
};

RunFigures g_figures;
std::function<void()> g_frameObserver;

// The logs of the last runs: ironwing.log is this run's, .1 to .3 the ones before.
void rotateLogs(const std::filesystem::path& data) {
    std::error_code ec;
    constexpr int kKept = 3;
    for (int i = kKept - 1; i >= 0; --i) {
        auto from = data / (i == 0 ? std::string("ironwing.log") : "ironwing.log." + std::to_string(i));
        if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, data / ("ironwing.log." + std::to_string(i + 1)), ec);
    }
}

std::string glText(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "?";
}
std::string alText(ALenum name) {
    const char* s = alGetString(name);
    return s ? s : "?";
}

// A replay plays in the conditions it was recorded in: seed, screen, safe area, back ends, scene.
void adoptReplay(Options& o, const Replay& r) {
    o.seed = r.seed;
    o.windowWidth = r.screenWidth;
    o.windowHeight = r.screenHeight;
    o.fullscreen = false;
    o.safeAreaInsets = r.safeArea;
    o.ads = r.ads;
    o.analytics = r.analytics;
    o.scene = r.scene;
    o.level.reset(); // the level comes with the replay's GameConstants
}

// What every attempt of this run shares; the back ends are the ones the run started.
Replay replayBase(const Options& o) {
    Replay r;
    r.game = IRONWING_VERSION;
    r.seed = o.seed;
    r.screenWidth = o.windowWidth;
    r.screenHeight = o.windowHeight;
    r.safeArea = o.safeAreaInsets;
    r.headless = o.headless;
    r.ads = kits::AdService::current().backendName();
    r.analytics = kits::AnalyticsSink::current().backendName();
    return r;
}

// Every scene starts from the run's seed, so a restarted level plays exactly as a fresh start
// (the new scene wakes after the old one is told it goes). Counts the loads for the figures.
struct SceneLoads : EngineSystem {
    uint64_t seed = 1;
    int count = 0;
    void sceneWillUnload(Scene&) override { Random::seed(seed); }
    void sceneLoaded(Scene&) override { ++count; }
};

struct Run {
    explicit Run(const Options& options)
        : o(options), audio(options.headless ? AudioOutput::recording : AudioOutput::automatic), tweens(engine) {}
    // The window goes with the run; the next run starts with the menus' request.
    ~Run() {
        game::KeyRebinding::detach();
        ScreenAwake::setHandler(nullptr);
        ScreenAwake::request(false);
    }
    const Options& o;
    // Systems the engine calls while it unloads its scene are declared before it, so they
    // outlive it; the tween system removes itself from the engine when it goes.
    std::unique_ptr<ScriptRunner> script;
    std::unique_ptr<ReplayPlayer> replay;
    std::unique_ptr<ReplayRecorder> recorder;
    std::unique_ptr<Window> window;
    std::unique_ptr<EventPump> pump;
    std::unique_ptr<Renderer> renderer; // before the window goes: it owns GL objects of its context
    std::unique_ptr<ui::UiSystem> ui;
    std::unique_ptr<InputBindings> bindings;
    std::unique_ptr<ui::InputFeed> feed; // every input passes here, and the recorder sees it
    std::unique_ptr<ui::SdlInput> sdlInput;
    std::unique_ptr<StatsOverlay> stats;
    SceneLoads sceneLoads;
    TouchSkipsVideo touchSkipsVideo;
    AudioSystem audio;
    PhysicsWorld physics;
    Engine engine;
    TweenSystem tweens;
    bool screenshotTaken = false;
    int exitCode = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point buildStarted; // of the last scene load

    // A window when playing; an invisible offscreen one for a headless screenshot; else none.
    bool openWindow() {
        if (o.headless && o.screenshotFile.empty()) return true;
        try {
            if (o.headless) {
                std::string why;
                window = Window::tryOffscreen(o.windowWidth, o.windowHeight, &why);
                if (!window) throw WindowError("cannot render the screenshot without a GL context: " + why);
            } else {
                WindowOptions w;
                w.width = o.windowWidth;
                w.height = o.windowHeight;
                w.fullscreen = o.fullscreen;
                w.vsync = GraphicsSettings::current().vsync;
                window = Window::open(w);
                // SDL falls back to an invisible offscreen window when there is no display;
                // a player would see nothing, so say so unless it was asked for.
                const char* asked = std::getenv("SDL_VIDEODRIVER");
                const char* got = SDL_GetCurrentVideoDriver();
                if (got && std::string(got) == "offscreen" && !(asked && std::string(asked) == "offscreen")) {
                    window.reset();
                    throw WindowError("no display available; run with --headless (or set SDL_VIDEODRIVER=offscreen "
                                      "to play without showing a window)");
                }
            }
        } catch (const WindowError& e) {
            std::cerr << "ironwing: " << e.what() << "\n";
            return false;
        }
        pump = std::make_unique<EventPump>(*window);
        pump->onQuit = [this] { engine.requestQuit(); };
        engine.addSystem(pump.get());
        try {
            renderer = std::make_unique<Renderer>(*window);
        } catch (const gpu::ShaderError& e) {
            std::cerr << "ironwing: " << e.what() << "\n";
            return false;
        }
        // Awake only while a level is played (the HUD asks); the menus may let the screen sleep.
        ScreenAwake::setHandler([w = window.get()](bool on) { w->keepScreenAwake(on); });
        return true;
    }

    // The canvas UI and the binding table of keys, pads and touches; the table is a file the
    // player may edit, so a broken one is reported instead of ignored.
    bool openInput(const std::filesystem::path& dataFolder) {
        ui = std::make_unique<ui::UiSystem>(window ? window.get() : nullptr);
        if (!window) ui->setScreenSize({o.windowWidth, o.windowHeight});
        const auto& in = o.safeAreaInsets;
        ui->setSafeAreaInsets(in[0], in[1], in[2], in[3]);
        try {
            bindings = std::make_unique<InputBindings>(InputBindings::load("input/bindings.json"));
        } catch (const std::exception& e) {
            std::cerr << "ironwing: " << e.what() << "\n";
            return false;
        }
        bindings->loadSettings();
        game::KeyRebinding::attach(*bindings);
        feed = std::make_unique<ui::InputFeed>(ui.get(), bindings.get());
        feed->observer = [this](const ui::InputEvent& e) {
            if (recorder) recorder->record(e);
        };
        touchSkipsVideo.feed = feed.get();
        if (window) {
            sdlInput = std::make_unique<ui::SdlInput>(*window, *ui, *bindings, dataFolder, feed.get());
            pump->addListener(sdlInput.get());
            pump->addListener(&touchSkipsVideo);
        }
        if (renderer) ui->attachRenderer(*renderer);
        return true;
    }

    // What a problem report says of this machine: system, window and GL, audio device, screen.
    std::string machineDescription() const {
        std::string d;
        utsname u{};
        if (uname(&u) == 0) d += std::string("system: ") + u.sysname + " " + u.release + " " + u.machine + "\n";
        if (window) {
            const char* driver = SDL_GetCurrentVideoDriver();
            d += std::string("video driver: ") + (driver ? driver : "?") + "\n";
            d += "GL: " + glText(GL_VERSION) + "; " + glText(GL_RENDERER) + "; " + glText(GL_VENDOR) + "; GLSL " +
                 glText(GL_SHADING_LANGUAGE_VERSION) + "\n";
        } else {
            d += "GL: none (headless run, nothing drawn)\n";
        }
        if (audio.output() == AudioOutput::device && alcGetCurrentContext()) {
            ALCdevice* dev = alcGetContextsDevice(alcGetCurrentContext());
            const ALCchar* name = dev ? alcGetString(dev, ALC_DEVICE_SPECIFIER) : nullptr;
            d += std::string("audio: device '") + (name ? name : "?") + "'; " + alText(AL_RENDERER) + " " + alText(AL_VERSION) +
                 " (" + alText(AL_VENDOR) + ")\n";
        } else {
            d += "audio: no output device (sounds recorded, not played)\n";
        }
        d += "screen: " + std::to_string(o.windowWidth) + "x" + std::to_string(o.windowHeight) + (o.headless ? " (headless)" : "") + "\n";
        return d;
    }

    void takeScreenshotWhenDue() {
        if (screenshotTaken || o.screenshotFile.empty() || !renderer || Time::time() + 1e-9 < o.screenshotAt) return;
        screenshotTaken = true;
        if (renderer->screenshot(o.screenshotFile)) {
            log::info("screenshot of frame {} ({:.2f} s) written to {}", Time::frameCount(), Time::time(), o.screenshotFile);
        } else {
            std::cerr << "ironwing: cannot write the screenshot " << o.screenshotFile << "\n";
            exitCode = 1;
        }
    }

    // The advert and analytics back ends: the settings file's choice unless a flag names one.
    // House adverts are UI, so they run headless too and scenarios tap them by path; they join
    // the frame before the canvas UI, so a card shown this frame is laid out this frame.
    void startServices(const AppSettings& settings, const std::filesystem::path& dataFolder) {
        std::string adsName = o.ads.empty() ? settings.ads : o.ads;
        std::string analyticsName = o.analytics.empty() ? settings.analytics : o.analytics;
        std::unique_ptr<kits::AdService> ads = kits::AdService::make(adsName);
        if (!ads) {
            log::error("no advert back end '{}'; adverts are off", adsName);
            adsName = "none";
            ads = kits::AdService::make(adsName);
        }
        ads->rateUsUrl = settings.rateUsUrl;
        ads->moreAppsUrl = settings.moreAppsUrl;
        ads->supportEmail = settings.supportEmail;
        game::MenuLinks::privacyPolicy = settings.privacyPolicyUrl;
        game::MenuLinks::social = {settings.facebookUrl, settings.youtubeUrl, settings.googlePlusUrl, settings.twitterUrl};
        if (auto* demo = dynamic_cast<kits::DemoAdService*>(ads.get())) {
            demo->quitApp = [this] { engine.requestQuit(); };
            engine.addSystem(demo);
        }
        kits::AdService::setCurrent(std::move(ads));
        game::AdsUtility::resetConsentGate(); // every run asks, or reads the stored answer, anew
        kits::AnalyticsSink::setCurrent(kits::AnalyticsSink::make(analyticsName, dataFolder.string()));
        log::info("adverts: {}, analytics: {}", adsName, analyticsName);
        // A headless run never starts a browser; the "urls" journal and the log keep the address.
        if (o.headless) setUrlOpener([](const std::string&) { return true; });
    }

    // The services outlive the run (they are process-wide); nothing of this run may stay in them.
    void stopServices() {
        if (auto* demo = dynamic_cast<kits::DemoAdService*>(&kits::AdService::current())) {
            // The scene still goes down after this: its last requests must not build views in it.
            if (engine.hasScene()) demo->sceneWillUnload(engine.scene());
            engine.removeSystem(demo);
            demo->quitApp = nullptr;
        }
        if (o.headless) setUrlOpener(nullptr);
    }

    // Game time may stand still (time scale 0 behind a full-screen card): real time still ends
    // the run, and says why, so a run asked to last N seconds never hangs.
    bool realTimeIsUp() {
        std::optional<double> limit = realTimeLimit(o);
        if (!limit) return false;
        double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (real < *limit) return false;
        std::string msg = fmt::format("stopped after {:.1f} s of real time (--max-real-seconds {:g}) at {:.2f} s of game time",
                                      real, *limit, Time::time());
        if (o.seconds) msg += fmt::format(" of the {:g} asked by --seconds", *o.seconds);
        if (Time::timeScale() == 0.0f) msg += "; game time is held (time scale 0)";
        log::error("{}", msg);
        std::cerr << "ironwing: " << msg << "\n";
        exitCode = 1;
        return true;
    }

    bool shouldStop() {
        if (g_stop || engine.quitRequested()) return true;
        if (!Application::stopError().empty()) {
            std::cerr << "ironwing: " << Application::stopError() << "\n";
            exitCode = 1;
            return true;
        }
        if (realTimeIsUp()) return true;
        if (script && (script->failed() || script->quitRequested())) return true;
        if (o.seconds && Time::time() + 1e-9 >= *o.seconds) return true;
        if (o.frames && Time::frameCount() >= *o.frames) return true;
        // A scenario with no time limit ends with its last command.
        if (script && script->finished() && !o.seconds && !o.frames) return true;
        if (replay && replay->finished()) return true;
        // A headless screenshot with nothing else asked for ends the run.
        if (o.headless && screenshotTaken && !script && !o.seconds && !o.frames) return true;
        return false;
    }

    // Real-time play only: vsync as set, and a frame-rate cap that waits out the rest of the
    // frame. Headless runs are paced by their fixed frame time and never wait.
    void pace(std::chrono::steady_clock::time_point frameStart) {
        const GraphicsSettings& gs = GraphicsSettings::current();
        if (window) window->setVsync(gs.vsync);
        if (gs.frameRateCap <= 0) return;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / gs.frameRateCap));
        std::this_thread::sleep_until(frameStart + period);
    }

    void loop(std::chrono::steady_clock::time_point entered) {
        using clock = std::chrono::steady_clock;
        started = clock::now();
        auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        auto last = clock::now();
        const auto loopStart = last;
        const std::clock_t cpuStart = std::clock();
        const double gameStart = Time::time();
        int loads = sceneLoads.count;
        double switchFrameMs = -1;
        g_figures = {};
        while (!shouldStop()) {
            double dt = o.frameTime;
            const auto before = clock::now();
            if (!o.headless) {
                dt = std::chrono::duration<double>(before - last).count();
                last = before;
            }
            if (replay) dt = replay->frameTime();
            if (recorder) recorder->frameStarted(dt);
            engine.frame(dt);
            if (g_frameObserver) g_frameObserver();
            takeScreenshotWhenDue();
            if (!o.headless) pace(before);
            const double took = ms(clock::now() - before);
            if (++g_figures.frames == 1) g_figures.startToFirstFrameMs = ms(clock::now() - entered);
            if (switchFrameMs >= 0) {
                g_figures.sceneSwitchMs.push_back(switchFrameMs + took);
                g_figures.firstFrameMs.push_back(took);
                switchFrameMs = -1;
            }
            if (sceneLoads.count != loads) {
                switchFrameMs = took;
                g_figures.sceneLoadMs.push_back(ms(clock::now() - buildStarted));
            }
            loads = sceneLoads.count;
        }
        g_figures.loopSeconds = std::chrono::duration<double>(clock::now() - loopStart).count();
        g_figures.loopCpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        g_figures.gameSeconds = Time::time() - gameStart;
    }
};

} // namespace

const RunFigures& lastRunFigures() { return g_figures; }

void setFrameObserver(std::function<void()> observer) { g_frameObserver = std::move(observer); }

int runGame(const Options& options) {
    const auto entered = std::chrono::steady_clock::now();
    Options o = options;
    std::optional<Replay> replay;
    std::filesystem::path scratch; // a replay's own data folder, so the player's saves stay as they are
    if (!o.replayFile.empty()) {
        try {
            replay = Replay::load(o.replayFile);
        } catch (const ReplayError& e) {
            std::cerr << "ironwing: " << e.what() << "\n";
            return 2;
        }
        adoptReplay(o, *replay);
        if (o.dataDir.empty()) {
            scratch = std::filesystem::temp_directory_path() / ("ironwing-replay-" + std::to_string(::getpid()));
            o.dataDir = scratch.string();
        }
    }
    log::setQuiet(o.quiet);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    std::filesystem::path data = o.dataDir.empty() ? KeyValueStore::defaultFolder() : std::filesystem::path(o.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (ec) {
        std::cerr << "ironwing: cannot create the data folder " << data << ": " << ec.message() << "\n";
        return 1;
    }
    rotateLogs(data);
    log::openFile((data / "ironwing.log").string());
    KeyValueStore::open(data);
    game::applyStoredGraphics();
    game::TouchLayout::reload();
    Assets::setRoot(findAssets(o));
    // Sounds and the splash video are made at build time, next to the build.
    for (const std::string& dir : {Assets::root().string(), std::string(kGeneratedAssetDir)}) {
        AudioClip::addSearchPath(dir);
        VideoPlayer::addSearchPath(dir);
        VideoPlayer::addSearchPath(dir + "/video");
    }
    log::info("Ironwing starting: data {}, assets {}", data.string(), Assets::root().string());
    // A broken settings file is reported and the game still starts: each bad field keeps its default.
    AppSettings settings = AppSettings::load(Assets::root() / "settings.json");
    for (const std::string& e : settings.errors) log::error("{}", e);

    Time::reset();
    Random::seed(o.seed);
    Application::clearStopError();
    FrameStats::global().reset();

    struct RemoveAtEnd {
        std::filesystem::path folder;
        ~RemoveAtEnd() {
            std::error_code ec;
            if (!folder.empty()) std::filesystem::remove_all(folder, ec);
        }
    } removeScratch{scratch}; // after the run, which writes its log and saves there
    Run run(o);
    if (replay) {
        run.replay = std::make_unique<ReplayPlayer>(std::move(*replay));
        run.engine.addSystem(run.replay.get());
    }
    if (!o.scriptFile.empty()) {
        try {
            run.script = std::make_unique<ScriptRunner>(Script::load(o.scriptFile));
        } catch (const ScriptError& e) {
            std::cerr << "ironwing: " << e.what() << "\n";
            return 2;
        }
        run.engine.addSystem(run.script.get());
    }
    if (!run.openWindow() || !run.openInput(data)) return 1;
    run.engine.addSystem(run.bindings.get());
    run.engine.addSystem(&run.physics);
    run.engine.addSystem(&run.audio);
    run.startServices(settings, data);
    game::ProblemReport::version = IRONWING_VERSION;
    game::ProblemReport::machine = run.machineDescription();
    // Before the canvas UI, so the overlay is laid out in the frame it is refreshed.
    run.stats = std::make_unique<StatsOverlay>(o.stats);
    run.bindings->onKeyPressed = [overlay = run.stats.get()](const std::string& key) { overlay->keyPressed(key); };
    run.engine.addSystem(run.stats.get());
    run.sceneLoads.seed = o.seed;
    run.engine.addSystem(&run.sceneLoads);
    run.engine.addSystem(run.ui.get());
    if (run.renderer) run.engine.addSystem(run.renderer.get());

    run.engine.setSceneBuilder([&run](Scene& s, const std::string& name) {
        run.buildStarted = std::chrono::steady_clock::now();
        SceneLoader::loadScene(s, name);
    });
    // Played in a window, a first launch starts at the preset for the renderer it finds; a
    // headless run keeps the fixed default, so its screenshots do not depend on the machine.
    if (!o.headless && run.renderer) {
        const std::string renderer = glText(GL_RENDERER);
        if (auto q = game::applyStartingPreset(renderer))
            log::info("graphics: no stored quality; starting at {} for the renderer '{}'", GraphicsSettings::name(*q), renderer);
    }
    applyGameState(o); // --quality and --render-scale over both
    if (run.replay) {
        try {
            run.replay->prepare(run.engine);
        } catch (const ReplayError& e) {
            std::cerr << "ironwing: " << o.replayFile << ": " << e.what() << "\n";
            return 2;
        }
        log::info("replaying {} ({} frames of level {})", o.replayFile, run.replay->replay().frames, run.replay->replay().level);
    } else if (!KeyValueStore::global().readOnly()) {
        run.recorder = std::make_unique<ReplayRecorder>(data / "replays", replayBase(o));
        run.engine.addSystem(run.recorder.get());
        run.recorder->begin();
    }
    try {
        run.engine.loadSceneNow(startScene(o, kFirstScene));
        run.loop(entered);
        Application::quitting.raise();
    } catch (const std::exception& e) {
        log::error("{}", e.what());
        std::cerr << "ironwing: " << e.what() << "\n";
        run.exitCode = 1;
    }
    if (run.recorder) run.recorder->finish();
    if (run.replay) {
        if (std::string why = run.replay->endMismatch(); !why.empty()) {
            log::error("replay: {}", why);
            std::cerr << "ironwing: " << o.replayFile << ": " << why << "\n";
            if (run.exitCode == 0) run.exitCode = 1;
        } else {
            log::info("replay: reached the recorded end ({}) after {} frames", run.replay->replay().end, run.replay->replay().frames);
        }
    }
    if (run.script && run.script->failed()) {
        log::error("{}", run.script->failure());
        std::cerr << "ironwing: " << run.script->failure() << "\n";
        run.exitCode = 1;
    }
    if (!o.dumpStateFile.empty() && !writeStateFile(o.dumpStateFile, dumpState(Scene::current()))) {
        std::cerr << "ironwing: cannot write the state dump " << o.dumpStateFile << "\n";
        if (run.exitCode == 0) run.exitCode = 1;
    }
    log::info("Ironwing stopped after {} frames, {:.2f} s of game time", Time::frameCount(), Time::time());
    run.stopServices();
    return run.exitCode;
}

} // namespace iw::app

// Shows the demo city block in a window, or renders it offscreen to a PNG:
// (render_demo --help lists the options).
#include "CityBlock.h"
#include "SceneJson.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <CLI/CLI.hpp>
#include <SDL.h>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <tuple>

namespace {

// What the command line asks for. The time in at matters only together with a screenshot, and main
// hides the window for offscreen runs.
struct Options {
    std::string screenshot;
    double at = 2.0;
    std::string writeJson;
    bool fromJson = false; // build from assets/scenes/render_demo.json instead of code
    iw::WindowOptions window;
};

// Returns an exit code for --help or a bad command line, else nothing.
std::optional<int> parse(int argc, char** argv, Options& o) {
    CLI::App app{"Shows the demo city block in a window, or renders it offscreen to a PNG.", "render_demo"};
    std::string size;
    app.add_option("--screenshot", o.screenshot, "render offscreen and write a PNG")->type_name("FILE");
    app.add_option("--at", o.at, "game time of the screenshot (default 2)")->type_name("SECONDS")->check(CLI::NonNegativeNumber);
    app.add_option("--write-json", o.writeJson, "write the block as scene JSON")->type_name("FILE");
    app.add_flag("--from-json", o.fromJson, "build from assets/scenes/render_demo.json instead of code");
    app.add_option("--window", size, "window size (default 1280x720)")
        ->type_name("WxH")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                // Runs while CLI11 is still parsing, so a bad size becomes a ParseError like other
                // usage errors. An empty return string tells CLI11 that the value is valid.
                try {
                    iw::WindowOptions::parseSize(v);
                } catch (const std::invalid_argument& e) {
                    return e.what();
                }
                return {};
            },
            ""));
    app.add_flag("--fullscreen", o.window.fullscreen, "full screen");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the error text. It returns 0 for --help, and its other codes
        // are folded into 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    // The validator has already accepted this text. Without --window the size keeps the defaults
    // of WindowOptions.
    if (!size.empty()) std::tie(o.window.width, o.window.height) = iw::WindowOptions::parseSize(size);
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    using namespace iw;
    Options opt;
    if (std::optional<int> code = parse(argc, argv, opt)) return *code;
    WindowOptions& wopt = opt.window;
    Texture::setAssetRoot(IRONWING_ASSET_DIR);

    Engine engine;
    Assets::setRoot(IRONWING_ASSET_DIR);
    // Captures opt by reference. opt is declared before engine, so it is destroyed after it.
    engine.setSceneBuilder([&](Scene& s, const std::string& name) {
        if (opt.fromJson)
            SceneLoader::loadScene(s, name);
        else
            buildCityBlock(s);
    });

    // Needs neither window nor renderer, so it runs before they exist and ends the program unless
    // a screenshot was asked for too.
    if (!opt.writeJson.empty()) {
        Scene& s = engine.loadSceneNow("render_demo");
        std::ofstream(opt.writeJson) << sceneToJson(s).dump(1) << "\n";
        log::info("scene written to {}", opt.writeJson);
        if (opt.screenshot.empty()) return 0;
    }

    bool offscreen = !opt.screenshot.empty();
    if (offscreen) {
        wopt.hidden = true;
        wopt.vsync = false;
        // SDL reads this variable when its video subsystem starts, so it has to be set before the
        // window opens.
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    std::unique_ptr<Window> window;
    try {
        window = Window::open(wopt);
    } catch (const WindowError& e) {
        std::cerr << "render_demo: " << e.what() << "\n";
        return 1;
    }
    {
        // The inner scope destroys the renderer and the pump before the window they were built on.
        Renderer renderer(*window);
        EventPump pump(*window);
        // The engine gets pointers to locals, so both ways out of this scope must remove the two
        // systems first.
        engine.addSystem(&pump);
        engine.addSystem(&renderer);
        window->keepScreenAwake(!offscreen);
        engine.loadSceneNow("render_demo");

        // The 1e-9 absorbs rounding in the summed steps: from a clock at zero, the default of 2
        // seconds takes 120 steps of 1/60, not a stray 121st.
        if (offscreen) {
            // Game time advances by exact frames, so the picture is the same on every run.
            while (Time::time() + 1e-9 < opt.at) engine.frame(1.0 / 60.0);
            bool ok = renderer.screenshot(opt.screenshot);
            const RenderStats& st = renderer.stats();
            log::info("{} draw calls ({} shadow), {} objects drawn, {} culled, {} particles", st.drawCalls,
                      st.shadowDrawCalls, st.objectsDrawn, st.objectsCulled, st.particles);
            engine.removeSystem(&renderer);
            engine.removeSystem(&pump);
            return ok ? 0 : 1;
        }
        // Read after the scene has loaded, so loading time does not arrive as one huge first step.
        // From here each frame gets the real seconds since the previous one began.
        Uint64 last = SDL_GetPerformanceCounter();
        while (!engine.quitRequested()) {
            Uint64 now = SDL_GetPerformanceCounter();
            engine.frame(static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency()));
            last = now;
        }
        engine.removeSystem(&renderer);
        engine.removeSystem(&pump);
    }
    return 0;
}

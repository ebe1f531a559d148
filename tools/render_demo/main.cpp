// Shows the demo city block in a window, or renders it offscreen to a PNG:
//   render_demo [--window WxH | --fullscreen] [--screenshot FILE [--at SECONDS]] [--write-json FILE]
//               [--from-json]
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

#include <SDL.h>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

struct Options {
    std::string screenshot;
    double at = 2.0;
    std::string writeJson;
    bool fromJson = false; // build from assets/scenes/render_demo.json instead of code
};

Options parse(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        auto next = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
            return args[++i];
        };
        if (args[i] == "--screenshot") o.screenshot = next();
        else if (args[i] == "--at") o.at = std::stod(next());
        else if (args[i] == "--write-json") o.writeJson = next();
        else if (args[i] == "--from-json") o.fromJson = true;
        else if (args[i] == "--window") ++i;
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    using namespace iw;
    std::vector<std::string> args(argv + 1, argv + argc);
    Options opt;
    WindowOptions wopt;
    try {
        opt = parse(args);
        wopt = WindowOptions::fromArgs(args, {});
    } catch (const std::exception& e) {
        std::cerr << "render_demo: " << e.what() << "\n";
        return 2;
    }
    Texture::setAssetRoot(IRONWING_ASSET_DIR);

    Engine engine;
    Assets::setRoot(IRONWING_ASSET_DIR);
    engine.setSceneBuilder([&](Scene& s, const std::string& name) {
        if (opt.fromJson)
            SceneLoader::loadScene(s, name);
        else
            buildCityBlock(s);
    });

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
        Renderer renderer(*window);
        EventPump pump(*window);
        engine.addSystem(&pump);
        engine.addSystem(&renderer);
        window->keepScreenAwake(!offscreen);
        engine.loadSceneNow("render_demo");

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

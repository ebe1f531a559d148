// The city: reading and planning the layout, planning and meshing it afresh, building it at
// scene load (meshes and colliders, headless), and frames of the city_view scene on the
// offscreen GL driver (llvmpipe).
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Window.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "app/demo/CityPreview.h"
#include "game/city/CityBuilder.h"
#include "game/city/CityMeshes.h"
#include "game/city/CityPlan.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

namespace {

using namespace iw;
using namespace iw::game;

void useAssets() {
    Assets::setRoot(IRONWING_ASSET_DIR);
    Texture::setAssetRoot(IRONWING_ASSET_DIR);
}

void BM_CityLayoutAndPlan(benchmark::State& state) {
    useAssets();
    const std::string text = Assets::readText("city/city.json");
    size_t parts = 0;
    for (auto _ : state) {
        CityPlan plan = planCity(CityLayout::parseText(text, "city/city.json"));
        parts = plan.parts.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["parts"] = static_cast<double>(parts);
}

// What a scene load pays when the environment wakes: layout, plan, meshes, colliders, anchors.
void BM_CityBuildAtLoad(benchmark::State& state) {
    useAssets();
    Time::reset();
    Engine engine;
    PhysicsWorld physics;
    engine.addSystem(&physics);
    CityBuilder* last = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        Scene& scene = engine.loadSceneNow("city");
        GameObject* env = scene.createObject("Environment");
        env->setActive(false);
        auto* builder = env->addComponent<CityBuilder>();
        state.ResumeTiming();
        env->setActive(true);
        last = builder;
        benchmark::DoNotOptimize(last);
    }
    state.counters["batches"] = last ? last->batches : 0;
    state.counters["colliders"] = last ? last->colliders : 0;
    engine.removeSystem(&physics);
}

// A first build's planning and meshing (plan, batches, baked occlusion, textures; the
// procedural road, paving, grass and water textures are made once per process), without the
// caches a restart uses.
void BM_CityPlanAndMeshes(benchmark::State& state) {
    useAssets();
    Time::reset();
    Engine engine;
    const std::string text = Assets::readText("city/city.json");
    int batches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene& scene = engine.loadSceneNow("city");
        GameObject* parent = scene.createObject("Scenery");
        state.ResumeTiming();
        CityPlan plan = planCity(CityLayout::parseText(text, "city/city.json"));
        batches = buildCityMeshes(plan, *parent).renderers;
    }
    state.counters["batches"] = batches;
}

struct Gl {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    static Gl& get() {
        static Gl gl;
        if (!gl.window) {
            gl.window = Window::tryOffscreen(1280, 720);
            if (gl.window) gl.renderer = std::make_unique<Renderer>(*gl.window);
        }
        return gl;
    }
    ~Gl() {
        renderer.reset();
        window.reset();
    }
};

// One frame of the city from a view of city_view: 0 street, 1 flying-bike height, 2 high above.
void BM_CityFrame(benchmark::State& state) {
    Gl& gl = Gl::get();
    if (!gl.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    useAssets();
    // The figures were always taken at high; the preset is named so they keep meaning that.
    GraphicsSettings::set(GraphicsSettings::forPreset(GraphicsSettings::Quality::High));
    Time::reset();
    Engine engine;
    PhysicsWorld physics;
    engine.addSystem(&physics);
    engine.setSceneBuilder(SceneLoader::loadScene);
    Scene& scene = engine.loadSceneNow("city_view");
    scene.findObjectOfType<demo::CityPreview>()->showView(static_cast<int>(state.range(0)));
    engine.addSystem(gl.renderer.get());
    for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60.0);
    for (auto _ : state) {
        engine.frame(1.0 / 60.0);
        glFinish();
    }
    const RenderStats& st = gl.renderer->stats();
    state.counters["drawCalls"] = st.drawCalls;
    state.counters["shadowDrawCalls"] = st.shadowDrawCalls;
    state.counters["culled"] = st.objectsCulled;
    engine.removeSystem(gl.renderer.get());
    engine.removeSystem(&physics);
}

} // namespace

BENCHMARK(BM_CityLayoutAndPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CityPlanAndMeshes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CityBuildAtLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CityFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();

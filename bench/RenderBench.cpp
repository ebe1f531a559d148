// Frames of a generated city on the offscreen GL driver (llvmpipe without a GPU).
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Fog.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/Renderer.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <cmath>

namespace {

using namespace iw;

// One window and renderer for the whole process, made on first use. Without an offscreen context
// both pointers stay null, which cityFrame checks, and the next get() tries again.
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
    // The renderer was built on the window, so it has to go first.
    ~Gl() {
        renderer.reset();
        window.reset();
    }
};

// Init: a grid of blocks of varied boxes (buildings and kerbs), a camera over the streets.
std::vector<Transform*> buildCity(Scene& scene, int boxes, int animated, int particles, int lights = 0) {
    const Color palette[] = {{0.90f, 0.80f, 0.62f}, {0.82f, 0.48f, 0.36f}, {0.95f, 0.92f, 0.84f},
                             {0.38f, 0.66f, 0.68f}, {0.60f, 0.66f, 0.74f}};
    auto windows = Texture::find("windows");
    // The smallest square grid that holds all boxes: 5,000 give a side of 71, with x and z from
    // -280 to 280 in steps of 8.
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(boxes))));
    for (int i = 0; i < boxes; ++i) {
        GameObject* o = scene.createObject("Box");
        float x = static_cast<float>(i % side - side / 2) * 8.0f, z = static_cast<float>(i / side - side / 2) * 8.0f;
        // Heights vary from 4 to 40 but are the same in every run, so timings compare: box 1 gives
        // 7919 % 37 = 1, hence 5. Half the height as y then stands the box on the ground.
        float h = 4.0f + static_cast<float>((i * 7919) % 37);
        o->transform().setPosition({x, h * 0.5f, z});
        auto* r = o->addComponent<MeshRenderer>();
        r->size = {5.0f, h, 5.0f};
        r->color = palette[i % 5];
        // Two boxes in three get the texture while colours repeat every five, so the mix of looks
        // repeats only after 15 boxes.
        if (i % 3 != 0) {
            r->texture = windows;
            r->worldUvScale = 12.0f;
        }
    }
    auto* ground = scene.createObject("Ground")->addComponent<MeshRenderer>();
    ground->mesh = "plane";
    ground->size = {2000, 1, 2000};
    std::vector<Transform*> moving;
    for (int i = 0; i < animated; ++i) {
        GameObject* o = scene.createObject("Mover");
        o->transform().setPosition({static_cast<float>(i % 10) * 4.0f - 20.0f, 2.0f, static_cast<float>(i / 10) * 4.0f});
        o->addComponent<MeshRenderer>()->mesh = i % 2 ? "sphere" : "capsule";
        moving.push_back(&o->transform());
    }
    if (particles > 0) {
        const char* presets[] = {"fire", "smoke", "sparks"};
        for (int i = 0; i < 3; ++i) {
            GameObject* o = scene.createObject("Fx");
            o->transform().setPosition({static_cast<float>(i) * 10.0f - 10.0f, 5.0f, 20.0f});
            auto* ps = o->addComponent<ParticleSystem>();
            ps->applyPreset(presets[i]);
            // Set after the preset so that these figures are the ones that hold. For 300 particles
            // each emitter is capped at 100 and emits 300 a second, enough to fill it in about 20
            // frames, within the 30 warm-up frames of cityFrame.
            ps->maxParticles = particles / 3;
            ps->rateOverTime = static_cast<float>(particles);
            ps->play();
        }
    }
    // Fires along the street in front of the camera, each lighting a few blocks.
    for (int i = 0; i < lights; ++i) {
        GameObject* o = scene.createObject("Lamp");
        // Rows of four: eight lamps stand at x -12, -4, 4 and 12, in two rows at z -8 and 8.
        o->transform().setPosition({static_cast<float>(i % 4) * 8.0f - 12.0f, 1.5f, static_cast<float>(i / 4) * 16.0f - 8.0f});
        auto* l = o->addComponent<PointLight>();
        l->range = 14.0f;
        l->intensity = 2.0f;
    }
    GameObject* sun = scene.createObject("Sun");
    sun->transform().setEulerAngles({40, 120, 0});
    sun->addComponent<Light>();
    scene.createObject("Fog")->addComponent<Fog>();
    GameObject* cam = scene.createObject("Camera");
    cam->transform().setPosition({-6, 12, -40});
    cam->transform().lookAt({10, 4, 30});
    // The farthest box of the 5,000 city is about 430 m from the camera, so the far plane cuts off
    // none of them.
    cam->addComponent<Camera>()->farClipPlane = 800.0f;
    return moving;
}

// The shared body of the city benchmarks. It leaves the graphics settings alone, so the caller
// must set them first, and it builds a new engine and scene per call around the one shared
// renderer.
void cityFrame(benchmark::State& state, int boxes, int animated, int particles, bool instancing, int lights = 0) {
    Gl& gl = Gl::get();
    if (!gl.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    Time::reset();
    Engine engine;
    // The lambda refers to this call's arguments, which is sound because the engine holding it
    // ends with the same call.
    engine.setSceneBuilder([&](Scene& s, const std::string&) { buildCity(s, boxes, animated, particles, lights); });
    Scene& scene = engine.loadSceneNow("city");
    std::vector<Transform*> moving;
    // The builder drops the list buildCity returns, so the movers are found again by name; the
    // name here must match the one given there.
    for (GameObject* r : scene.roots())
        if (r->name() == "Mover") moving.push_back(&r->transform());
    engine.addSystem(gl.renderer.get());
    gl.renderer->setInstancing(instancing);
    for (int i = 0; i < 30; ++i) engine.frame(1.0 / 60.0); // particles reach their steady count
    int frame = 0;
    for (auto _ : state) {
        // Update: the animated objects turn and bob; then the frame renders.
        ++frame;
        for (size_t i = 0; i < moving.size(); ++i) {
            // Driven by the frame number and not by a clock, so the motion is the same on any
            // machine: 3 degrees a frame, each mover 10 degrees ahead of the one before.
            moving[i]->setLocalEulerAngles({0, static_cast<float>(frame * 3 + i * 10), 0});
            glm::vec3 p = moving[i]->localPosition();
            // Height is worked out afresh around 2.0, between 1 and 3, so it cannot drift over a
            // long run.
            moving[i]->setLocalPosition({p.x, 2.0f + std::sin(static_cast<float>(frame) * 0.1f + i), p.z});
        }
        engine.frame(1.0 / 60.0);
        // Waits until the driver has finished drawing. Without it the time could cover little more
        // than handing over the commands.
        glFinish();
    }
    const RenderStats& st = gl.renderer->stats();
    state.counters["drawCalls"] = st.drawCalls;
    state.counters["shadowDrawCalls"] = st.shadowDrawCalls;
    state.counters["objectsDrawn"] = st.objectsDrawn;
    state.counters["culled"] = st.objectsCulled;
    state.counters["particles"] = st.particles;
    state.counters["bloomDrawCalls"] = st.bloomDrawCalls;
    state.counters["pointLights"] = st.pointLights;
    // The renderer outlives this local engine, so it is detached before the engine goes and can
    // join the next one.
    engine.removeSystem(gl.renderer.get());
    // Instancing is a state of the shared renderer; left off, it would slow the benchmarks that
    // follow.
    gl.renderer->setInstancing(true);
}

// The frame figures were always taken at high; the preset is named so they keep meaning that.
void atHigh() { GraphicsSettings::set(GraphicsSettings::forPreset(GraphicsSettings::Quality::High)); }
void BM_City5000Boxes(benchmark::State& s) {
    atHigh();
    cityFrame(s, 5000, 0, 0, true);
}
// The same city as BM_City5000Boxes with only instancing turned off, so the gap between the two is
// what instancing saves.
void BM_City5000BoxesNoInstancing(benchmark::State& s) {
    atHigh();
    cityFrame(s, 5000, 0, 0, false);
}
void BM_City3000With50AnimatedAnd300Particles(benchmark::State& s) {
    atHigh();
    cityFrame(s, 3000, 50, 300, true);
}

BENCHMARK(BM_City5000Boxes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_City5000BoxesNoInstancing)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_City3000With50AnimatedAnd300Particles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The cost of each picture-quality switch on its own: shadows, bloom, point lights (arg: 0 off,
// 1 on; 8 fires for the lights), the rest as the high preset.
template <int Which>
void BM_City3000Switch(benchmark::State& s) {
    // The settings are global. They are put back below even when cityFrame gives up for want of a
    // context, since it returns normally.
    const GraphicsSettings saved = GraphicsSettings::current();
    GraphicsSettings g = GraphicsSettings::forPreset(GraphicsSettings::Quality::High);
    const bool on = s.range(0) != 0;
    if (Which == 0) g.shadows = on;
    if (Which == 1) g.bloom = on;
    GraphicsSettings::set(g);
    // Lamps are placed only for the lights switch, so the shadow and bloom runs have none in
    // either position.
    cityFrame(s, 3000, 0, 0, true, Which == 2 && on ? 8 : 0);
    GraphicsSettings::set(saved);
}
// The cost of a switch is the difference between its two rows, argument 1 less argument 0.
BENCHMARK(BM_City3000Switch<0>)->Name("BM_City3000Shadows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_City3000Switch<1>)->Name("BM_City3000Bloom")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_City3000Switch<2>)->Name("BM_City3000PointLights")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

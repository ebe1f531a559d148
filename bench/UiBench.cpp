#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiMesh.h"
#include "engine/ui/UiSystem.h"

#include <benchmark/benchmark.h>

using namespace iw;

namespace {

// Init: a HUD of `widgets` elements in rows of ten: every third one a button with a label
// child, the others bars with a fill, on a 1920x1080 canvas.
struct Hud {
    Engine engine;
    ui::UiSystem ui;
    Scene* scene = nullptr;

    explicit Hud(int widgets) {
        Time::reset();
        scene = &engine.loadSceneNow("bench");
        ui.setScreenSize({2340, 1080});
        ui.setSafeAreaInsets(80, 0, 0, 40);
        GameObject* root = scene->createObject("HUD");
        root->addComponent<ui::Canvas>();
        root->addComponent<ui::RectTransform>();
        for (int i = 0; i < widgets; ++i) {
            GameObject* o = scene->createObject("W" + std::to_string(i), root);
            auto* rt = o->addComponent<ui::RectTransform>();
            rt->anchorMin = rt->anchorMax = {0, 0};
            rt->anchoredPosition = {100.0f + (i % 10) * 170.0f, 100.0f + (i / 10) * 150.0f};
            rt->sizeDelta = {150, 120};
            auto* img = o->addComponent<ui::Image>();
            img->cornerRadius = 20;
            if (i % 3 == 0) {
                o->addComponent<ui::Button>();
                GameObject* l = scene->createObject("Label", o);
                auto* lrt = l->addComponent<ui::RectTransform>();
                lrt->anchorMin = {0, 0};
                lrt->anchorMax = {1, 1};
                lrt->sizeDelta = {0, 0};
                auto* t = l->addComponent<ui::Text>();
                t->text = "FIRE";
                t->alignment = ui::TextAnchor::MiddleCenter;
            } else {
                img->fillMethod = i % 2 ? ui::FillMethod::Horizontal : ui::FillMethod::Radial;
                img->setFillAmount(0.6f);
            }
        }
        engine.frame(1.0 / 60);
    }
};

// Update: lay out the canvas and hit-test ten fingers, as each frame with touches does.
void BM_HudLayoutAndHitTest(benchmark::State& state) {
    Hud hud(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        hud.ui.layout();
        for (int f = 0; f < 10; ++f) benchmark::DoNotOptimize(hud.ui.raycast({200.0f + f * 170.0f, 160.0f + f * 37.0f}));
    }
}
BENCHMARK(BM_HudLayoutAndHitTest)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);

// Draw: lay out and build the frame's batched geometry (the CPU side of drawing).
void BM_HudLayoutAndMesh(benchmark::State& state) {
    Hud hud(static_cast<int>(state.range(0)));
    ui::UiMesh mesh;
    for (auto _ : state) {
        hud.ui.layout();
        hud.ui.buildMesh(mesh);
        benchmark::DoNotOptimize(mesh.vertices().data());
    }
    state.counters["drawCalls"] = hud.ui.stats().drawCalls;
    state.counters["vertices"] = hud.ui.stats().vertices;
}
BENCHMARK(BM_HudLayoutAndMesh)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);

// Finger down and up on a button, routed through hit testing.
void BM_TapRouting(benchmark::State& state) {
    Hud hud(60);
    for (auto _ : state) {
        hud.ui.pointerDown(0, {255, 175});
        hud.ui.pointerUp(0, {255, 175});
    }
}
BENCHMARK(BM_TapRouting)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

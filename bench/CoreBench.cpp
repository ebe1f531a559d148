// Per-frame costs of the object model: component updates and routines.
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

#include <benchmark/benchmark.h>

namespace {

class Spinner : public iw::Component {
public:
    float angle = 0;
    void update() override { angle += 0.5f * iw::Time::deltaTime(); }
};

class Waiter : public iw::Component {
public:
    int resumes = 0;
    iw::Routine loop() {
        for (;;) {
            co_await iw::NextFrame{};
            ++resumes;
        }
    }
};

// Cost of one component update inside the update pass (10,000 active components).
void BM_ComponentUpdate(benchmark::State& state) {
    iw::Time::reset();
    iw::Engine engine;
    iw::Scene& scene = engine.loadSceneNow("bench");
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) scene.createObject("S")->addComponent<Spinner>();
    engine.frame(1.0 / 60);
    for (auto _ : state) scene.updatePass();
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_update"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ComponentUpdate)->Arg(10000);

// 10,000 routines each waiting one frame and resuming: the whole routine pass per frame.
void BM_RoutinesResumeEveryFrame(benchmark::State& state) {
    iw::Time::reset();
    iw::Engine engine;
    iw::Scene& scene = engine.loadSceneNow("bench");
    const int n = static_cast<int>(state.range(0));
    auto* w = scene.createObject("W")->addComponent<Waiter>();
    for (int i = 0; i < n; ++i) w->startCoroutine(w->loop());
    for (auto _ : state) {
        iw::Time::beginFrame(1.0 / 60);
        scene.routinePass();
    }
    state.counters["routines"] = n;
}
BENCHMARK(BM_RoutinesResumeEveryFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

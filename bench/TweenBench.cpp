#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenSystem.h"

#include <benchmark/benchmark.h>

namespace {

// Init: one object per tween, each moving forever (yoyo) with its own ease, as a busy menu or
// city scene would. Update: one tween pass of a 60 Hz frame. The time column is milliseconds per frame.
void BM_RunningTweens(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    iw::Time::reset();
    iw::Engine engine;
    iw::TweenSystem tweens(engine);
    iw::Scene& scene = engine.loadSceneNow("bench");
    for (int i = 0; i < count; ++i) {
        iw::GameObject* o = scene.createObject("T");
        tweens.moveLocal(o->transform(), {static_cast<float>(i % 100), 1, 0}, 1.0f + static_cast<float>(i % 7) * 0.1f)
            .setEase(static_cast<iw::Ease>(i % iw::kEaseCount))
            .setLoops(iw::Tween::kForever, iw::LoopType::Yoyo);
    }
    for (auto _ : state) tweens.advance(1.0 / 60.0, 1.0 / 60.0);
    state.counters["tweens"] = static_cast<double>(tweens.activeCount());
}
BENCHMARK(BM_RunningTweens)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Sequences of three moves each, the cutscene and path-tween shape.
void BM_RunningSequences(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    iw::Time::reset();
    iw::Engine engine;
    iw::TweenSystem tweens(engine);
    iw::Scene& scene = engine.loadSceneNow("bench");
    for (int i = 0; i < count; ++i) {
        iw::Transform& t = scene.createObject("S")->transform();
        iw::Sequence& s = tweens.sequence();
        s.append(tweens.moveLocal(t, {1, 0, 0}, 1.0f)).join(tweens.rotateLocal(t, {0, 90, 0}, 1.0f)).append(tweens.scale(t, 2.0f, 1.0f));
        s.setLoops(iw::Tween::kForever, iw::LoopType::Yoyo);
    }
    for (auto _ : state) tweens.advance(1.0 / 60.0, 1.0 / 60.0);
}
BENCHMARK(BM_RunningSequences)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

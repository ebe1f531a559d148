// Cost of sampling keyframed clips onto transforms: 1,000 animated objects per frame.
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

#include <benchmark/benchmark.h>

namespace {

iw::AnimationClip bobAndTurn() {
    return iw::AnimationClip::fromJson(nlohmann::json::parse(R"({
        "name": "idle", "wrap": "loop", "length": 2,
        "tracks": [
            {"path": "", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 0.3, 0]], [2, [0, 0, 0]]]},
            {"path": "", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]], [2, [0, 180, 0]]]},
            {"path": "", "property": "scale", "keys": [[0, [1, 1, 1]], [1, [1.1, 1.1, 1.1]], [2, [1, 1, 1]]]}
        ]})"));
}

// One animated transform = one ClipPlayer with position, rotation and scale tracks. The update
// pass advances and samples every player, which is all the per-frame animation work.
void BM_SampleAnimatedTransforms(benchmark::State& state) {
    iw::Time::reset();
    iw::Engine engine;
    iw::Scene& scene = engine.loadSceneNow("bench");
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* p = scene.createObject("A")->addComponent<iw::ClipPlayer>();
        p->addClip(bobAndTurn());
        p->defaultClip = "idle";
    }
    engine.frame(1.0 / 60);
    for (auto _ : state) {
        iw::Time::beginFrame(1.0 / 60);
        scene.updatePass();
    }
    state.counters["transforms"] = n;
}
BENCHMARK(BM_SampleAnimatedTransforms)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

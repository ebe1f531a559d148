// Scene loading: a generated 5,000-object city read from JSON text, the way a level file is
// read (parse, build objects and components, resolve references and bindings, wake).
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/SceneJson.h"
#include "engine/data/SceneLoader.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

// Gives the loader one of each kind of work: a plain number, a reference to another object and a
// method that a button can call.
class BenchMarker : public iw::Component {
public:
    float weight = 1;
    iw::Ref<iw::GameObject> link;
    int pings = 0;
    void Ping() { ++pings; }
};

// Runs before main, so the type is known before any scene is read. The names here must match those
// generateCity writes.
const auto reg = iw::registerComponent<BenchMarker>("BenchMarker", [](iw::TypeBuilder<BenchMarker>& t) {
    t.field("weight", &BenchMarker::weight).field("link", &BenchMarker::link).op("Ping", &BenchMarker::Ping);
});

// Districts of blocks; every block points at its district, every tenth has a button bound to it.
std::string generateCity(int objects) {
    // Counts the district itself, so a full one has 99 blocks: 5,000 objects make 50 full
    // districts, while 150 make one full and one with 49 blocks.
    const int perDistrict = 100;
    std::string s = "{\"objects\": [\n";
    int made = 0;
    for (int d = 0; made < objects; ++d) {
        const std::string district = "District" + std::to_string(d);
        // The comma goes before every item but the first, as JSON allows none after the last.
        if (d) s += ",\n";
        s += "{\"name\": \"" + district + "\", \"position\": [" + std::to_string(d * 100) +
             ", 0, 0], \"components\": [{\"type\": \"BenchMarker\"}], \"children\": [\n";
        ++made;
        for (int b = 0; b < perDistrict - 1 && made < objects; ++b, ++made) {
            if (b) s += ",\n";
            // Block 37 lands at (56, 0, 24), turned 555 % 360 = 195 degrees, with weight 37.5.
            s += "  {\"name\": \"Block" + std::to_string(b) + "\", \"tag\": \"Road\", \"position\": [" +
                 std::to_string(b % 10 * 8) + ", 0, " + std::to_string(b / 10 * 8) +
                 "], \"rotation\": [0, " + std::to_string(b * 15 % 360) + ", 0], \"scale\": 2, \"components\": [" +
                 "{\"type\": \"BenchMarker\", \"weight\": " + std::to_string(b) + ".5, \"link\": \"/" + district + "\"}";
            // Blocks 0, 10 and so on to 90, ten in a full district.
            if (b % 10 == 0)
                s += ", {\"type\": \"Control\", \"onClick\": [{\"target\": \"/" + district +
                     "\", \"call\": \"BenchMarker.Ping\"}]}";
            s += "]}";
        }
        s += "]}";
    }
    return s + "\n]}\n";
}

void BM_LoadSceneFromJson(benchmark::State& state) {
    iw::Time::reset();
    const std::string text = generateCity(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto scene = std::make_unique<iw::Scene>("bench");
        iw::SceneLoader::loadText(*scene, text, "generated.json");
        benchmark::DoNotOptimize(scene->objectCount());
        // Tearing down 5,000 objects is kept out of the figure, which covers creating the scene
        // and loading it.
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadSceneFromJson)->Arg(5000)->Unit(benchmark::kMillisecond);

// The share of the JSON parse alone.
void BM_ParseSceneJson(benchmark::State& state) {
    // The same text as the full load reads, so the two times can be compared directly.
    const std::string text = generateCity(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(iw::parseSceneJson(text, "generated.json"));
}
BENCHMARK(BM_ParseSceneJson)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

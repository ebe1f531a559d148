/*
 * Times the physics world three ways over generated scenes: bare fixed steps, whole engine frames,
 * and ray and sphere queries. Each benchmark builds a fresh World, which ties an engine, its
 * physics system and an empty scene together, and fills it through the box, crate and zone
 * helpers. The two stepping benchmarks first run untimed steps or frames so that measuring starts
 * from a chosen state, while the query benchmark only syncs the transforms and never steps. Pair,
 * enter and hit counts go out beside the times, so a faster run that finds different contacts can
 * be noticed.
 */
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace iw {
namespace {

class EnterCounter : public Component {
public:
    int enters = 0;
    void onTriggerEnter(Collider&) override { ++enters; }
};

// Walks its kinematic capsule round a circle, one fixed step at a time.
class CircleAgent : public Component {
public:
    glm::vec3 centre{0.0f};
    float angle = 0.0f;
    void fixedUpdate() override {
        // Half a radian a second over a 0.02 s step is 0.01 rad, or 8 cm along the circle of
        // radius 8; a full round takes about 628 steps.
        angle += 0.02f * 0.5f;
        transform().setPosition(centre + glm::vec3(std::cos(angle) * 8.0f, 1.0f, std::sin(angle) * 8.0f));
    }
};

// Adds a collider but no Rigidbody, so ground, buildings and zones stay as they are; callers that
// want a moving box add the body themselves.
GameObject* addBox(Scene& s, const char* name, glm::vec3 pos, glm::vec3 size, bool trigger = false) {
    GameObject* o = s.createObject(name);
    o->transform().setPosition(pos);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return o;
}

struct World {
    World() {
        Time::reset();
        engine.addSystem(&physics);
        scene = &engine.loadSceneNow("bench");
    }
    // The members die in reverse order, physics before engine, so the engine must let go of its
    // pointer to physics while both still exist.
    ~World() { engine.removeSystem(&physics); }
    Engine engine;
    PhysicsWorld physics;
    Scene* scene = nullptr;
};

// Fills layers of 25 by 10 crates, each layer 3 m above the last. With spacing 1.6, crate 260 is
// column 10, row 0, layer 1, and so starts at (-3.2, 13, -8).
void dropBoxes(Scene& s, int count, float spacing) {
    for (int i = 0; i < count; ++i) {
        GameObject* o = addBox(s, "Crate", {(i % 25) * spacing - 12 * spacing, 10.0f + (i / 250) * 3.0f, ((i / 25) % 10) * spacing - 5 * spacing},
                               {1, 1, 1});
        o->addComponent<Rigidbody>();
    }
}

// Rows of twenty 6 m cubes. A spacing of 3 makes neighbours overlap, so one crate can touch
// several zones at once; a spacing of 20 keeps them apart.
void addZones(Scene& s, int count, float spacing, float y) {
    for (int i = 0; i < count; ++i) {
        GameObject* z = addBox(s, "Zone", {(i % 20) * spacing - 10 * spacing, y, (i / 20) * spacing - 5 * spacing}, {6, 6, 6}, true);
        z->addComponent<EnterCounter>();
    }
}

// 500 dynamic boxes falling into and resting in 200 trigger zones: the cost of one fixed step.
void BM_BoxesAndTriggersStep(benchmark::State& state) {
    World w;
    addBox(*w.scene, "Ground", {0, -0.5f, 0}, {200, 1, 200});
    dropBoxes(*w.scene, 500, 1.6f);
    addZones(*w.scene, 200, 3.0f, 2.0f);
    const int warmup = static_cast<int>(state.range(0));
    for (int i = 0; i < warmup; ++i) w.physics.fixedStep();
    for (auto _ : state) w.physics.fixedStep();
    state.counters["pairs"] = static_cast<double>(w.physics.touchingPairCount());
    state.SetLabel(warmup < 100 ? "falling" : "resting");
}
BENCHMARK(BM_BoxesAndTriggersStep)->Arg(20)->Arg(400)->Unit(benchmark::kMillisecond);

// A city block: ground, 3,000 buildings, 500 falling crates, 200 walking kinematic agents and
// 200 trigger zones, one fixed step per frame.
void BM_CitySceneFrame(benchmark::State& state) {
    World w;
    Scene& s = *w.scene;
    auto started = std::chrono::steady_clock::now();
    addBox(s, "Ground", {0, -0.5f, 0}, {800, 1, 800});
    for (int i = 0; i < 3000; ++i) addBox(s, "Building", {(i % 60) * 10.0f - 295.0f, 5.0f, (i / 60) * 10.0f - 245.0f}, {4, 10, 4});
    for (int i = 0; i < 500; ++i) {
        // The extra 5 m puts crates midway between two building columns (the first at -240,
        // between -245 and -235), so they drop into the street and not onto roofs. Start heights
        // vary from 10 to 16.
        GameObject* o = addBox(s, "Crate", {(i % 50) * 10.0f - 245.0f + 5.0f, 10.0f + (i % 7), (i / 50) * 10.0f - 45.0f}, {1, 1, 1});
        o->addComponent<Rigidbody>();
    }
    for (int i = 0; i < 200; ++i) {
        GameObject* a = s.createObject("Agent");
        auto* agent = a->addComponent<CircleAgent>();
        agent->centre = {(i % 20) * 20.0f - 195.0f, 0, (i / 20) * 20.0f - 95.0f};
        agent->angle = static_cast<float>(i);
        a->transform().setPosition(agent->centre + glm::vec3(8, 1, 0));
        a->addComponent<CapsuleCollider>();
        a->addComponent<Rigidbody>()->isKinematic = true;
    }
    addZones(s, 200, 20.0f, 3.0f);
    // Done before the build clock stops, so the cost of this sync counts towards build_ms.
    w.physics.syncTransforms();
    double buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    for (int i = 0; i < 60; ++i) w.engine.frame(0.02);
    for (auto _ : state) w.engine.frame(0.02);
    state.counters["build_ms"] = buildMs;
    state.counters["pairs"] = static_cast<double>(w.physics.touchingPairCount());
    // Trigger enters over the whole run: the same figure before and after a change means the
    // same contacts were reported.
    int enters = 0;
    for (GameObject* root : s.roots())
        if (auto* c = root->getComponent<EnterCounter>()) enters += c->enters;
    state.counters["trigger_enters"] = enters;
}
// The count is fixed because trigger_enters adds up over the run: 60 warm-up and 600 timed frames
// every time. A count chosen by the library would change the figure with the speed of the machine.
BENCHMARK(BM_CitySceneFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

// Queries against a city of 3,000 buildings, every other one turned: per iteration 100 nearest
// hits and 100 all-hits rays at head height and from above, and 10 spheres of 6 m at street
// level. The hit counts must stay the same across changes.
void BM_CityQueries(benchmark::State& state) {
    World w;
    Scene& s = *w.scene;
    addBox(s, "Ground", {0, -0.5f, 0}, {800, 1, 800});
    for (int i = 0; i < 3000; ++i) {
        GameObject* b = addBox(s, "Building", {(i % 60) * 10.0f - 295.0f, 5.0f, (i / 60) * 10.0f - 245.0f}, {4, 10 + (i % 7), 4});
        // For odd i the angle i % 90 is odd too, so it is never 0 and each turned box really
        // stands off the axes.
        if (i % 2) b->transform().setEulerAngles({0, static_cast<float>(i % 90), 0});
    }
    w.physics.syncTransforms();
    std::vector<std::pair<glm::vec3, glm::vec3>> rays;
    for (int i = 0; i < 100; ++i) {
        const float a = static_cast<float>(i) * 2.4f, x = static_cast<float>(i % 10) * 50.0f - 250.0f, z = static_cast<float>(i / 10) * 45.0f - 220.0f;
        // Odd rays run 120 m from head height, ending at most 4 m higher or lower. Even rays fall
        // from 40 m to -1, below the ground's top at 0.
        if (i % 2) rays.push_back({{x, 1.7f, z}, {x + std::cos(a) * 120.0f, 1.7f + std::sin(a * 3.0f) * 4.0f, z + std::sin(a) * 120.0f}});
        else rays.push_back({{x, 40.0f, z}, {x + std::cos(a) * 30.0f, -1.0f, z + std::sin(a) * 30.0f}});
    }
    double hits = 0, all = 0, near = 0;
    for (auto _ : state) {
        // Cleared each pass, so the counters describe one pass and do not grow with the number of
        // iterations.
        hits = all = near = 0;
        RaycastHit hit;
        for (const auto& [from, to] : rays) {
            hits += w.physics.raycast(from, to, hit, ~0, false);
            all += static_cast<double>(w.physics.raycastAll(from, to, ~0, false).size());
        }
        for (int i = 0; i < 10; ++i)
            near += static_cast<double>(w.physics.overlapSphere({static_cast<float>(i) * 37.0f - 180.0f, 1.0f, static_cast<float>(i) * 29.0f - 150.0f}, 6.0f, ~0, false).size());
    }
    state.counters["hits"] = hits;
    state.counters["all_hits"] = all;
    state.counters["overlaps"] = near;
}
BENCHMARK(BM_CityQueries)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace iw

BENCHMARK_MAIN();

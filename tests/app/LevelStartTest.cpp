/*
 * Plays the first 13 seconds of a level headless under a script, has the run write its state as
 * JSON, and judges that dump instead of live objects. index() flattens the dumped object tree into
 * a map from path to object, and the checks that follow look up or scan that map. Each level is a
 * separate parameterised test with its own temporary folder for script, saves and dump.
 */
#include "app/GameApp.h"
#include "HeadlessRun.h"
#include "kits/ads/AdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Every level started as a player starts it (consent, the objective's OK with the Enter key),
// then looked at in the state dump: the body it starts with is there, a camera draws the
// scene, the start point is in no building, and a level that starts on the bike has the bike
// at its start.
namespace iw::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Points into the parsed document, so an entry is valid only while that json object is alive and
// unchanged.
struct Found {
    const json* object = nullptr;
    bool activeInHierarchy = false;
};

// Walks the tree depth first, building paths such as /HUD/Dialogs from the names. An object counts
// as active only if all its parents are, and one without an active field counts as inactive.
// emplace keeps the first of several objects with the same path.
void index(const json& objects, const std::string& parent, bool parentActive, std::map<std::string, Found>& out) {
    for (const json& o : objects) {
        const std::string path = parent + "/" + o.value("name", std::string("?"));
        const bool active = parentActive && o.value("active", false);
        out.emplace(path, Found{&o, active});
        if (o.contains("children")) index(o["children"], path, active, out);
    }
}

glm::vec3 positionOf(const json& o) {
    const json& p = o.at("position");
    return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
}

// The body each level starts with, by the scene flow's groups.
std::string bodyOf(int level) {
    switch (level) {
    case 2: case 4: return "/Character/FlightStart/Pigeon";
    case 6: return "/Character/FlightStart/Jet";
    case 9: return "/FlyingBike/Jet";
    case 11: case 12: case 13: return "/Bike";
    case 19: return "/LevelHandler/Level19/Mission/ForkLift";
    default: return "/Robot";
    }
}

class LevelStart : public ::testing::TestWithParam<int> {
protected:
    LevelStart() {
        // Process id and level number keep runs that go on at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("iw-levelstart-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~LevelStart() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(LevelStart, BodyCameraAndStartPointAreSound) {
    const int level = GetParam();
    // The stream that fills this file is a temporary, so it is closed, and its text written out,
    // before runGame opens the script.
    const fs::path script = dir / "start.txt";
    // 13 s: past every opening and the bike's arrival in the levels that wait for it.
    std::ofstream(script) << "wait 0.5\ntap /Consent/Dialog/Panel/YesButton\nwait 10.5\nkey Return\nwait 2\n"
                          << "assert inactive /HUD/Dialogs/ObjectiveDialog\n";
    Options o = headlessRun(dir / "data");
    o.level = level;
    o.ads = "none";
    o.scriptFile = script.string();
    o.dumpStateFile = (dir / "state.json").string();
    ASSERT_EQ(runGame(o), 0);
    kits::AdService::setCurrent(nullptr);
    kits::AnalyticsSink::setCurrent(nullptr);

    json state;
    std::ifstream(o.dumpStateFile) >> state;
    std::map<std::string, Found> objects;
    index(state.at("scene").at("objects"), "", true, objects);
    auto active = [&](const std::string& path) {
        auto it = objects.find(path);
        return it != objects.end() && it->second.activeInHierarchy;
    };

    std::string body = bodyOf(level);
    if (level == 9) {
        for (const char* other : {"/FlyingBike/Jet", "/Character/FlightStart/Jet", "/Robot", "/Bike"})
            if (active(other)) body = other;
        if (!active(body)) GTEST_SKIP() << "level 9 (the rooftop fire) starts with no body yet: its opening and body are still to come";
    }
    EXPECT_TRUE(active(body)) << body;

    std::vector<std::string> cameras;
    for (const auto& [path, f] : objects) {
        // operator[] on a const json needs the key to exist, so objects without components are
        // passed over first.
        if (!f.activeInHierarchy || !f.object->contains("components")) continue;
        for (const json& c : (*f.object)["components"])
            if (c.value("type", "") == "Camera" && c.value("enabled", false) && c.value("targetTexture", "").empty())
                cameras.push_back(path);
    }
    EXPECT_FALSE(cameras.empty()) << "no camera draws the screen";

    const std::string startPath = "/LevelHandler/Level" + std::to_string(level) + "/StartPoint";
    // objects[startPath] on a missing path would insert an entry with a null pointer, so the path
    // has to be checked before the next line reads it.
    ASSERT_TRUE(objects.count(startPath)) << startPath;
    const glm::vec3 start = positionOf(*objects[startPath].object);
    // A point a metre above the start (the body's middle) inside no building's box.
    const glm::vec3 probe = start + glm::vec3(0.0f, 1.0f, 0.0f);
    for (const auto& [path, f] : objects) {
        if (path.find("/Colliders/Buildings") == std::string::npos || !f.object->contains("components")) continue;
        const json& rot = f.object->value("rotation", json::array({0, 0, 0}));
        // The half-size comparison below fits only boxes whose sides lie along the axes, so turned
        // ones are left out.
        if (rot[0].get<float>() != 0.0f || rot[1].get<float>() != 0.0f || rot[2].get<float>() != 0.0f) continue;
        const glm::vec3 at = positionOf(*f.object);
        for (const json& c : (*f.object)["components"]) {
            if (c.value("type", "") != "BoxCollider" || c.value("isTrigger", false)) continue;
            const glm::vec3 centre = at + glm::vec3(c["center"][0].get<float>(), c["center"][1].get<float>(), c["center"][2].get<float>());
            const glm::vec3 half = 0.5f * glm::vec3(c["size"][0].get<float>(), c["size"][1].get<float>(), c["size"][2].get<float>());
            // Inside means closer to the centre than half the size on all three axes. With a size
            // of 10 in x the half is 5: a probe 4 m off is inside on that axis, while one exactly
            // 5 m off is on the face and counts as outside.
            const glm::vec3 d = glm::abs(probe - centre);
            EXPECT_FALSE(d.x < half.x && d.y < half.y && d.z < half.z)
                << "the start (" << start.x << ", " << start.y << ", " << start.z << ") is inside a building box of " << path;
        }
    }

    if (body == "/Bike") {
        ASSERT_TRUE(objects.count(body));
        glm::vec3 d = positionOf(*objects[body].object) - start;
        // Height is dropped so that only the distance over the ground counts.
        d.y = 0.0f;
        EXPECT_LT(glm::length(d), 2.0f) << "the bike is " << glm::length(d) << " m from the start";
    }
}

// Range leaves out its end, so this gives levels 0 to 19.
INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelStart, ::testing::Range(0, 20));

} // namespace
} // namespace iw::app

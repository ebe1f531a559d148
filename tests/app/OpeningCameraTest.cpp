#include "app/GameApp.h"
#include "HeadlessRun.h"
#include "game/city/CityBuilder.h"
#include "game/city/CityPlan.h"
#include "kits/ads/AdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

#include <filesystem>
#include <fmt/format.h>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <set>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Every level played by its playthrough script, with each of the level's own shots (opening
// shots, the spy and blast cameras, the pigeon's chase camera) looked at each frame against the
// city's colliders: none sits inside a building, a car or a road or closer than half a metre to
// one, none opens on a wall a few metres ahead, and no dialog comes up while the screen is faded.
namespace iw::app {
namespace {

namespace fs = std::filesystem;

constexpr float kClearance = 0.5f;
// An opening shot that looks at a wall or the back of a car this close shows nothing else.
constexpr float kOpenView = 6.0f;

struct Box {
    glm::vec3 center, half;
    glm::quat turn;
    bool turned;
    std::string group;
};

// Distance from `p` to the box's surface; 0 inside.
float distanceTo(const Box& b, glm::vec3 p) {
    glm::vec3 local = p - b.center;
    if (b.turned) local = glm::inverse(b.turn) * local;
    return glm::length(glm::max(glm::abs(local) - b.half, glm::vec3(0.0f)));
}

// Distance along the ray to the box, if it is hit.
std::optional<float> hitDistance(const Box& b, glm::vec3 from, glm::vec3 dir) {
    glm::vec3 o = from - b.center, d = dir;
    if (b.turned) o = glm::inverse(b.turn) * o, d = glm::inverse(b.turn) * d;
    float near = -1e30f, far = 1e30f;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-6f) {
            if (std::abs(o[i]) > b.half[i]) return std::nullopt;
            continue;
        }
        float t0 = (-b.half[i] - o[i]) / d[i], t1 = (b.half[i] - o[i]) / d[i];
        near = std::max(near, std::min(t0, t1));
        far = std::min(far, std::max(t0, t1));
    }
    if (near > far || far < 0) return std::nullopt;
    return std::max(near, 0.0f);
}

std::vector<Box> solidBoxes(const game::CityPlan& plan) {
    std::vector<Box> out;
    for (const game::CityCollider& c : plan.colliders) {
        if (c.trigger) continue;
        bool turned = c.euler != glm::vec3(0.0f);
        out.push_back({c.center, c.size * 0.5f, Transform::quatFromEuler(c.euler), turned, c.group});
    }
    return out;
}

// The cameras of the level's own shots: fixed or tweened ones, and the chase camera behind the
// pigeon. The player's orbit and follow cameras keep clear of walls by themselves.
bool scripted(const GameObject& o) {
    if (o.getComponent("HeroCamera") || o.getComponent("BikeFollowCamera")) return false;
    if (o.getComponent("ChaseCamera")) return o.name() == "PigeonCameraRig";
    return o.tag() != "MainCamera";
}

class OpeningCameras : public ::testing::TestWithParam<int> {
protected:
    OpeningCameras() {
        dir = fs::temp_directory_path() / fmt::format("iw-openingcam-{}-{}", ::getpid(), GetParam());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~OpeningCameras() override {
        setFrameObserver(nullptr);
        kits::AdService::setCurrent(nullptr);
        kits::AnalyticsSink::setCurrent(nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_P(OpeningCameras, StayClearOfTheCityAndDialogsWaitForTheFade) {
    const int level = GetParam();
    const std::string name = fmt::format("level{:02d}", level);
    const fs::path script = fs::path(IRONWING_ASSET_DIR) / ".." / "tests" / "playthrough" / (name + ".txt");
    ASSERT_TRUE(fs::exists(script)) << script;

    std::vector<Box> boxes;
    bool dialogSeen = false, opening = true;
    // The first fault of each camera, and how many frames it lasted.
    std::map<std::string, std::pair<std::string, int>> faults;
    auto fault = [&](const std::string& who, const std::string& what) {
        auto& f = faults[who];
        if (f.second++ == 0) f.first = what;
    };
    int sampled = 0;
    setFrameObserver([&] {
        Scene* scene = Scene::current();
        if (!scene) return;
        if (boxes.empty())
            if (GameObject* env = scene->find("/Environment"))
                if (auto* b = env->getComponent<game::CityBuilder>(); b && b->built()) boxes = solidBoxes(b->plan());
        GameObject* dialog = scene->find("/HUD/Dialogs/ObjectiveDialog");
        if (dialog) dialogSeen = true;
        else if (dialogSeen) opening = false;
        if (dialog)
            for (const char* fade : {"/LevelHandler/Level18/Mission/TutorialUI/Black", "/LevelHandler/Level8/Mission/FadeCanvas/Black"})
                if (scene->find(fade)) fault(fade, fmt::format("{:.2f} s: the objective dialog shows while {} is up", Time::time(), fade));
        for (Camera* c : Camera::live()) {
            GameObject& o = c->gameObject();
            if (!c->enabled() || !o.activeInHierarchy() || !c->targetTexture.empty()) continue;
            if (!scripted(o)) continue;
            ++sampled;
            const glm::vec3 p = o.transform().position();
            // The middle of the view and a third of the way out to either side.
            const glm::quat turn = o.transform().rotation();
            const glm::vec3 rays[] = {turn * glm::vec3(0, 0, 1), turn * glm::normalize(glm::vec3(-0.35f, 0, 1)),
                                      turn * glm::normalize(glm::vec3(0.35f, 0, 1))};
            for (const Box& b : boxes) {
                for (const glm::vec3& ahead : rays)
                    if (auto hit = hitDistance(b, p, ahead); opening && hit && *hit < kOpenView)
                        fault(o.path() + " view", fmt::format("{:.2f} s: {} at ({:.1f}, {:.1f}, {:.1f}) looks at a {} box at ({:.1f}, {:.1f}, {:.1f}) {:.1f} m ahead",
                                                              Time::time(), o.path(), p.x, p.y, p.z, b.group, b.center.x,
                                                              b.center.y, b.center.z, *hit));
                const float d = distanceTo(b, p);
                if (d < kClearance)
                    fault(o.path(), fmt::format("{:.2f} s: {} at ({:.1f}, {:.1f}, {:.1f}) is {:.2f} m from a {} box at ({:.1f}, {:.1f}, {:.1f})",
                                                 Time::time(), o.path(), p.x, p.y, p.z, d, b.group, b.center.x, b.center.y,
                                                 b.center.z));
            }
        }
    });

    Options o = headlessRun(dir / "data");
    o.level = level;
    o.ads = "none";
    o.scriptFile = script.string();
    EXPECT_EQ(runGame(o), 0) << "the playthrough itself failed";
    EXPECT_FALSE(boxes.empty()) << "the city was never built";
    // Levels that have shots of their own (the others are played through the player's cameras only).
    const std::set<int> withShots{0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 17};
    if (withShots.count(level)) {
        EXPECT_GT(sampled, 0) << "none of the level's own cameras was seen";
    }
    for (const auto& [who, f] : faults) ADD_FAILURE() << name << ": " << f.first << " (" << f.second << " samples)";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, OpeningCameras, ::testing::Range(0, 20));

} // namespace
} // namespace iw::app

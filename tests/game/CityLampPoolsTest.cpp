#include "game/city/CityBuilder.h"
#include "game/city/CityLampPools.h"
#include "game/city/CityLayout.h"
#include "game/city/CityPlan.h"
#include "game/city/DuskLight.h"
#include "tests/game/GameTest.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

namespace iw::game {
namespace {

using lampPools::kLift;
using lampPools::kRadius;

// Where a lamp's pool lies: flat on the pavement up to the kerb, flat on the road beyond, up the
// kerb's face between, never farther back than the ground reaches, centred under the head.
TEST(LampPools, PiecesFollowTheGroundUnderTheHead) {
    struct Case {
        const char* name;
        CityLampPost lamp;
        int quads; // pavement, road, kerb face
    };
    const Case cases[] = {
        {"street lamp facing +x", {{10, 0.15f, 20}, {1, 0, 0}}, 3},
        {"street lamp facing -z", {{-5, 0.15f, 7}, {0, 0, -1}}, 3},
        {"bridge walkway", {{3, 6.18f, 0}, {-1, 0, 0}, 0.75f, 0.18f, 0.6f}, 3},
        {"kerb beyond the pool", {{0, 0.15f, 0}, {0, 0, 1}, 8.0f, 0.15f, 10.0f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        lampPools::addPool(c.lamp, m);
        ASSERT_EQ(m.vertices.size(), static_cast<size_t>(c.quads) * 4);
        const glm::vec3 head = c.lamp.head();
        const glm::vec3 u = c.lamp.toward;
        const float top = c.lamp.foot.y + kLift, road = c.lamp.foot.y - c.lamp.drop + kLift;
        for (const Vertex& v : m.vertices) {
            const glm::vec3 d = v.position - head;
            EXPECT_LE(std::abs(d.x), kRadius + 1e-4f);
            EXPECT_LE(std::abs(d.z), kRadius + 1e-4f);
            const float s = glm::dot(v.position - c.lamp.foot, u); // out from the foot
            EXPECT_GE(s, -c.lamp.back - 1e-4f);
            if (v.normal.y > 0.5f) {
                // Level pieces: the pavement's height this side of the kerb, the road's beyond.
                const bool onPavement = std::abs(v.position.y - top) < 1e-4f;
                EXPECT_TRUE(onPavement || std::abs(v.position.y - road) < 1e-4f) << v.position.y;
                if (onPavement) EXPECT_LE(s, c.lamp.kerb + 1e-4f);
                else EXPECT_GE(s, c.lamp.kerb - 1e-4f);
            } else {
                // The kerb's face looks at the road, just off it.
                EXPECT_GT(glm::dot(v.normal, u), 0.99f);
                EXPECT_NEAR(s, c.lamp.kerb + 0.02f, 1e-3f);
            }
            // The texture's centre is right under the head.
            const glm::vec2 uv = v.uv - glm::vec2(0.5f);
            EXPECT_NEAR(glm::length(uv) * 2 * kRadius, glm::length(glm::vec2(d.x, d.z)), 1e-3f);
        }
        // Winding: every face looks the way its normal says, or the renderer culls it.
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const Vertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &cc = m.vertices[m.indices[i + 2]];
            EXPECT_GT(glm::dot(glm::cross(b.position - a.position, cc.position - a.position), a.normal), 0.0f);
        }
    }
}

TEST(LampPools, TextureFadesToNothingAtItsEdge) {
    auto t = lampPools::poolTexture();
    const int n = t->width();
    EXPECT_GT(t->pixel(n / 2, n / 2).a, 150);
    for (int i = 0; i < n; ++i)
        for (glm::ivec2 p : {glm::ivec2(i, 0), glm::ivec2(0, i), glm::ivec2(i, n - 1), glm::ivec2(n - 1, i)})
            EXPECT_LE(t->pixel(p.x, p.y).a, 20) << p.x << "," << p.y;
    EXPECT_FALSE(t->repeat); // a pool's edge must not pick up the opposite edge
}

// Every lamp of the shipped city has its pool, and each street lamp's head hangs over a road.
TEST(LampPools, EveryLampOfTheCityHasItsPool) {
    Assets::setRoot(IRONWING_ASSET_DIR);
    const CityPlan plan = planCity(CityLayout::load("city/city.json"));
    ASSERT_EQ(static_cast<int>(plan.lamps.size()), plan.lampCount);
    ASSERT_GT(plan.lamps.size(), 100u);
    auto mesh = lampPools::poolMesh(plan);
    EXPECT_LE(mesh->triangleCount(), plan.lamps.size() * 6);
    int overRoad = 0;
    for (const CityLampPost& l : plan.lamps) {
        const glm::vec3 h = l.head();
        for (const CityRect& r : plan.roads)
            if (r.contains({h.x, h.z})) {
                ++overRoad;
                break;
            }
    }
    EXPECT_GT(overRoad, static_cast<int>(plan.lamps.size()) * 9 / 10);
}

// The city in a scene: the pools are built switched off, come on with the dusk, go off with it,
// and a restart into a day level finds them off again.
class LampPoolsInTheCity : public GamePhysicsTest {
protected:
    LampPoolsInTheCity() { Assets::setRoot(IRONWING_ASSET_DIR); }
    GameObject* load() {
        loadShippedCity();
        return scene->find("/Environment/City/Scenery/Evening lights: lamp pools", true);
    }
};

TEST_F(LampPoolsInTheCity, OnOnlyAtDusk) {
    GameObject* pools = load();
    ASSERT_NE(pools, nullptr);
    EXPECT_FALSE(pools->activeSelf());
    auto* r = pools->getComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->transparent);
    EXPECT_TRUE(r->unlit);
    EXPECT_FALSE(r->castShadows);
    const Mesh* mesh = r->sharedMesh().get();

    GameObject* dusk = scene->createObject("Dusk");
    dusk->addComponent<DuskLight>();
    frames(1);
    EXPECT_TRUE(pools->activeSelf());
    dusk->setActive(false);
    EXPECT_FALSE(pools->activeSelf());
    dusk->setActive(true);
    EXPECT_TRUE(pools->activeSelf());

    // A restart into a day level: a fresh scene, the same mesh, switched off.
    GameObject* again = load();
    ASSERT_NE(again, nullptr);
    frames(1);
    EXPECT_FALSE(again->activeSelf());
    EXPECT_EQ(again->getComponent<MeshRenderer>()->sharedMesh().get(), mesh);
}

} // namespace
} // namespace iw::game

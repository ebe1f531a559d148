#include "game/city/CityPropFade.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "kits/camera/OccluderFade.h"

#include <gtest/gtest.h>

namespace iw::game {
namespace {

// The shipped city, a camera with its fade and a hero, placed about one lamp post or tree of
// the city (merged into the batches like all its street furniture).
class CityPropFading : public GamePhysicsTest {
protected:
    CityPropFading() {
        env = loadShippedCity();
        holder = scene->find("/Environment/City/Colliders/Props");
        owner = holder ? holder->getComponent<CityPropFade>() : nullptr;
        hero = scene->createObject("Hero");
        GameObject* cam = scene->createObject("Camera");
        cam->addComponent<Camera>();
        fade = cam->addComponent<kits::OccluderFade>();
        fade->target = hero;
        // A tall one in the middle of town.
        for (size_t i = 0; owner && i < owner->props()->size(); ++i) {
            const Bounds& b = (*owner->props())[i].bounds;
            if (b.max.y > 4.0f && glm::length(glm::vec2(b.center().x, b.center().z)) < 200.0f) {
                prop = static_cast<int>(i);
                break;
            }
        }
    }
    // Camera and hero on a line across the prop, `cameraAt` and `heroAt` metres from it.
    void place(float cameraAt, float heroAt) {
        const glm::vec3 c = (*owner->props())[static_cast<size_t>(prop)].bounds.center();
        const glm::vec3 ground(c.x, 0.0f, c.z);
        hero->transform().setPosition(ground + glm::vec3(heroAt, 0, 0));
        GameObject& cam = fade->gameObject();
        cam.transform().setPosition(ground + glm::vec3(cameraAt, 3, 0));
        cam.transform().lookAt(hero->transform().position() + glm::vec3(0, 2, 0));
        Physics::syncTransforms();
    }
    // The prop's triangles as they stand in the batches now.
    std::vector<uint32_t> batched() {
        std::vector<uint32_t> out;
        GameObject* scenery = scene->find("/Environment/City/Scenery");
        std::vector<MeshRenderer*> batches;
        for (Transform* t : scenery->transform().children()) batches.push_back(t->gameObject().getComponent<MeshRenderer>());
        for (const CityPropPiece& p : (*owner->props())[static_cast<size_t>(prop)].pieces) {
            const auto& idx = batches.at(static_cast<size_t>(p.batch))->sharedMesh()->indices;
            out.insert(out.end(), idx.begin() + p.first, idx.begin() + p.first + p.count);
        }
        return out;
    }
    // Every triangle on one corner (a prop with runs in several leading parts folds each apart).
    static bool folded(const std::vector<uint32_t>& tris) {
        if (tris.empty() || tris.size() % 3 != 0) return false;
        for (size_t i = 0; i < tris.size(); i += 3)
            if (tris[i] != tris[i + 1] || tris[i] != tris[i + 2]) return false;
        return true;
    }
    // What the sun's shadow pass is given: the triangles of every renderer that casts, less
    // those folded to nothing.
    static int64_t shadowTriangles() {
        int64_t n = 0;
        for (MeshRenderer* r : MeshRenderer::live()) {
            if (!r->enabled() || !r->gameObject().activeInHierarchy() || r->gameObject().pendingDestroy() || !r->castsShadow())
                continue;
            const auto& idx = r->sharedMesh()->indices;
            for (size_t i = 0; i + 2 < idx.size(); i += 3) n += idx[i] != idx[i + 1] || idx[i] != idx[i + 2];
        }
        return n;
    }
    std::vector<MeshRenderer*> copies() {
        std::vector<MeshRenderer*> out;
        for (MeshRenderer* r : MeshRenderer::live())
            if (r->gameObject().name() == "Faded prop" && !r->gameObject().pendingDestroy()) out.push_back(r);
        return out;
    }

    GameObject* env = nullptr;
    GameObject* holder = nullptr;
    CityPropFade* owner = nullptr;
    GameObject* hero = nullptr;
    kits::OccluderFade* fade = nullptr;
    int prop = -1;
};

TEST_F(CityPropFading, APropBetweenCameraAndHeroFadesAndComesBackWhole) {
    ASSERT_NE(owner, nullptr);
    ASSERT_GE(prop, 0);
    const std::vector<uint32_t> authored = batched();
    ASSERT_FALSE(folded(authored));

    place(-8, 8);
    seconds(0.5);
    EXPECT_NEAR(fade->alphaOf(*holder, prop), fade->fadedAlpha, 1e-4f);
    EXPECT_TRUE(owner->isCutOut(prop));
    EXPECT_TRUE(folded(batched())) << "cut out of its batch, which stays one draw";
    ASSERT_FALSE(copies().empty());
    for (MeshRenderer* r : copies()) {
        EXPECT_TRUE(r->effectiveMaterial().transparent);
        EXPECT_LT(r->effectiveMaterial().color.a, 1.0f);
    }

    // The hero walks on past; the prop is behind the camera's target now.
    place(-30, -20);
    seconds(0.5);
    EXPECT_NEAR(fade->alphaOf(*holder, prop), 1.0f, 1e-4f);
    EXPECT_FALSE(owner->isCutOut(prop));
    EXPECT_EQ(batched(), authored);
}

// Seen through, the prop is still there for the sun: the street keeps its shadow.
TEST_F(CityPropFading, AFadedPropKeepsCastingItsShadowAndLeavesNoCopyWhenBack) {
    ASSERT_NE(owner, nullptr);
    ASSERT_GE(prop, 0);
    const std::vector<uint32_t> authored = batched();
    const int64_t whole = shadowTriangles();
    place(-8, 8);
    seconds(0.5);
    ASSERT_TRUE(owner->isCutOut(prop));
    const size_t ownCopies = (*owner->props())[static_cast<size_t>(prop)].pieces.size();
    ASSERT_GE(copies().size(), ownCopies);
    EXPECT_EQ(shadowTriangles(), whole) << "the see-through copy casts what its batch no longer does";

    // Others along the line may stay faded; this one goes back whole, its copies with it.
    const size_t others = copies().size() - ownCopies;
    owner->setPropAlpha(prop, 1.0f);
    EXPECT_FALSE(owner->isCutOut(prop));
    EXPECT_EQ(batched(), authored);
    EXPECT_EQ(copies().size(), others);
    EXPECT_EQ(shadowTriangles(), whole);
}

struct StandCase {
    const char* name;
    float cameraAt, heroAt;
    bool fades;
};

class WhereThePropStands : public CityPropFading, public ::testing::WithParamInterface<StandCase> {};

TEST_P(WhereThePropStands, OnlyBetweenCameraAndHeroItFades) {
    const StandCase& c = GetParam();
    ASSERT_NE(owner, nullptr);
    ASSERT_GE(prop, 0);
    place(c.cameraAt, c.heroAt);
    seconds(0.5);
    EXPECT_EQ(owner->isCutOut(prop), c.fades);
    EXPECT_NEAR(fade->alphaOf(*holder, prop), c.fades ? fade->fadedAlpha : 1.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(City, WhereThePropStands,
                         ::testing::Values(StandCase{"OnTheLine", -8, 8, true},
                                           // Just before the lens, the hero farther off.
                                           StandCase{"CloseBeforeTheCamera", -3, 12, true},
                                           StandCase{"BehindTheHero", -16, -6, false},
                                           StandCase{"BehindTheCamera", 6, 20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The batches outlive the scene (a restart reuses them): leaving it with a prop faded must not
// leave a hole in the next city.
TEST_F(CityPropFading, SwitchingTheCityOffPutsFadedPropsBack) {
    ASSERT_NE(owner, nullptr);
    ASSERT_GE(prop, 0);
    const std::vector<uint32_t> authored = batched();
    place(-8, 8);
    seconds(0.5);
    ASSERT_TRUE(owner->isCutOut(prop));
    fade->setEnabled(false);
    EXPECT_EQ(batched(), authored);
    EXPECT_EQ(owner->fadedCount(), 0u);
    EXPECT_TRUE(copies().empty());
}

TEST_F(CityPropFading, DestroyedWhileFadedItLeavesTheSharedBatchesWhole) {
    ASSERT_NE(owner, nullptr);
    ASSERT_GE(prop, 0);
    const std::vector<uint32_t> authored = batched();
    GameObject* scenery = scene->find("/Environment/City/Scenery");
    std::vector<std::shared_ptr<Mesh>> meshes;
    for (Transform* t : scenery->transform().children()) meshes.push_back(t->gameObject().getComponent<MeshRenderer>()->sharedMesh());
    const std::vector<CityPropPiece> pieces = (*owner->props())[static_cast<size_t>(prop)].pieces;
    place(-8, 8);
    seconds(0.5);
    ASSERT_TRUE(owner->isCutOut(prop));
    scene->destroy(holder);
    frames(1);
    std::vector<uint32_t> after;
    for (const CityPropPiece& p : pieces) {
        const auto& idx = meshes.at(static_cast<size_t>(p.batch))->indices;
        after.insert(after.end(), idx.begin() + p.first, idx.begin() + p.first + p.count);
    }
    EXPECT_EQ(after, authored);
}

} // namespace
} // namespace iw::game

// The city seen from far off: which parts still read at a distance, and the batches built with
// those parts' triangles in front as their coarse version.
#include "game/city/CityBuilder.h"
#include "game/city/CityFarMeshes.h"
#include "game/city/CityPlan.h"
#include "tests/game/GameTest.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>
#include <map>

namespace iw::game {
namespace {

// Asks seenFromFar and seenOnMap about one part at a time, given only shape, look and size. The
// lit window and the lamp's head are both glowing quads, so size alone has to part them: 1.4 by
// 1.5 reads from far off, 0.5 by 0.3 does not.
TEST(CityFarView, BuildingsAndStreetsReadFromFarOffTheStreetDetailDoesNotTheMapKeepsWhatIsAPixelAcross) {
    struct Case {
        const char* what;
        CityShape shape;
        CityLook look;
        glm::vec3 size;
        // The rows hold three pairs: both, map only, and neither. Far without the map does not
        // occur, in keeping with batches whose map part begins with the coarse one.
        bool far, onMap;
    } cases[] = {
        {"an office wall", CityShape::Walls, CityLook::Facade, {20, 30, 15}, true, true},
        {"a road", CityShape::Quad, CityLook::Road, {9, 0, 240}, true, true},
        {"a pitched roof", CityShape::Gable, CityLook::Flat, {12, 3, 10}, true, true},
        {"a block's kerb", CityShape::Walls, CityLook::Flat, {60, 0.15f, 40}, true, true},
        {"a crane's jib", CityShape::Box, CityLook::Flat, {1, 1, 40}, true, true},
        {"a lit window", CityShape::Quad, CityLook::Glow, {1.4f, 0, 1.5f}, true, true},
        {"a lamp's head", CityShape::Quad, CityLook::Glow, {0.5f, 0, 0.3f}, false, false},
        {"a tree's crown", CityShape::Sphere, CityLook::Flat, {3.2f, 3, 3.2f}, false, true},
        {"a parked car", CityShape::Box, CityLook::Flat, {1.9f, 0.75f, 4.2f}, false, true},
        {"an awning", CityShape::Box, CityLook::Flat, {7, 0.08f, 1.4f}, false, true},
        {"a balcony", CityShape::Box, CityLook::Flat, {2.6f, 1, 1.1f}, false, true},
        {"a water tank on a roof", CityShape::Cylinder, CityLook::Flat, {2.3f, 2, 2.3f}, false, true},
        {"a lamp post", CityShape::Cylinder, CityLook::Flat, {0.2f, 6, 0.2f}, false, false},
        {"a bench", CityShape::Box, CityLook::Flat, {1.8f, 0.45f, 0.5f}, false, false},
        {"a tree's trunk", CityShape::Cylinder, CityLook::Flat, {0.4f, 3, 0.4f}, false, false},
        {"a car on its side (turned parts count by their longest sides)", CityShape::Box, CityLook::Flat, {0.75f, 4.2f, 1.9f}, false, true},
    };
    // The two cars have the same three lengths in another order (1.9, 0.75, 4.2 and 0.75, 4.2,
    // 1.9) and must get the same answers, so the rule cannot lean on which axis points up.
    for (const Case& c : cases) {
        CityPart p;
        p.shape = c.shape;
        p.look = c.look;
        p.size = c.size;
        EXPECT_EQ(seenFromFar(p), c.far) << c.what;
        EXPECT_EQ(seenOnMap(p), c.onMap) << c.what;
    }
}

class CityFarBatches : public GamePhysicsTest {
protected:
    // The city is loaded before the test body runs, so the body can look its batches up in the
    // scene by path.
    CityFarBatches() { loadShippedCity(); }
};

TEST_F(CityFarBatches, EveryBatchLeadsWithWhatReadsFromFarOff) {
    GameObject* scenery = scene->find("/Environment/City/Scenery");
    ASSERT_NE(scenery, nullptr);
    struct Sum {
        // Sums of index counts, three to a triangle, added up over the batches that share a look.
        size_t coarse = 0, map = 0, all = 0;
    };
    std::map<std::string, Sum> byLook;
    for (Transform* t : scenery->transform().children()) {
        const std::string& name = t->gameObject().name();
        auto* r = t->gameObject().getComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr) << name;
        const Mesh& m = *r->sharedMesh();
        // An assertion that stops the test, because the lines below read the optional's value and
        // that is undefined when it is empty.
        ASSERT_TRUE(m.coarseIndexCount.has_value()) << name;
        EXPECT_LE(*m.coarseIndexCount, m.indices.size()) << name;
        EXPECT_EQ(*m.coarseIndexCount % 3, 0u) << name << ": whole triangles";
        // No map part (the dusk's lamp pools): the map draws all of it.
        const auto map = m.mapIndexCount.value_or(static_cast<uint32_t>(m.indices.size()));
        // The parts are nested prefixes of one index list: coarse, then map, then the whole. With
        // counts of 30, 90 and 120, the first 30 indices would belong to all three.
        EXPECT_LE(*m.coarseIndexCount, map) << name << ": the map part starts with the coarse one";
        EXPECT_LE(map, m.indices.size()) << name;
        EXPECT_EQ(map % 3, 0u) << name << ": whole triangles";
        // Groups by the first word of the name. A name without a space is its own key, as find
        // then returns npos and substr takes the whole string.
        Sum& s = byLook[name.substr(0, name.find(' '))];
        s.coarse += *m.coarseIndexCount;
        s.map += map;
        s.all += m.indices.size();
    }
    for (const char* whole : {"Facades", "Roads", "Pavements", "Grass", "Water"}) {
        // Checked first because operator[] adds an empty Sum for an unknown key, and its 0 == 0
        // would pass the next line unnoticed.
        ASSERT_TRUE(byLook.contains(whole)) << whole;
        EXPECT_EQ(byLook[whole].coarse, byLook[whole].all) << whole << " are kept whole far off";
    }
    // Roofs, kerbs and landmarks stay; trees, cars and furniture go. Lit windows stay, lamp heads go.
    for (const char* part : {"Solids", "Lights"}) {
        // No lookup check is needed here: a missing group would sum to 0 and fail this line.
        EXPECT_GT(byLook[part].coarse, 0u) << part;
        EXPECT_LT(byLook[part].coarse, byLook[part].all) << part;
    }
    // Trees and cars are on the map, lamp posts and benches are not.
    EXPECT_GT(byLook["Solids"].map, byLook["Solids"].coarse);
    // With the line above this makes the order strict for the solids, coarse < map < all, so the
    // map part is neither a copy of the coarse one nor the full batch.
    EXPECT_LT(byLook["Solids"].map, byLook["Solids"].all);
}

} // namespace
} // namespace iw::game

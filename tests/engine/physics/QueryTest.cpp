/*
 * Puts the static Physics queries to a short row of boxes and checks which collider answers, how
 * far away and with what normal. The shapes sit at round positions, so an expected distance is
 * mostly a box's centre minus half its size. Masks, triggers, disabled objects, compound bodies, a
 * mesh, overlaps and shape casts each get a test, and the last one asks with no world present.
 * Only one test runs a step; the others rely on queries seeing colliders that were just made.
 */
#include "tests/engine/physics/PhysicsFixture.h"

namespace iw::test {
namespace {

// A row along +X: a trigger zone at x = 3, a wall at x = 6 on layer 8, a crate at x = 9.
class QueryTest : public PhysicsTest {
protected:
    // The near faces are at x = 2.5, 5.5 and 8.5. Only the zone is a trigger, only the wall is on
    // layer 8 and only the crate has a body, so each can be singled out.
    QueryTest() {
        zone = box("Zone", {3, 0, 0}, {1, 2, 2}, true);
        wall = box("Wall", {6, 0, 0}, {1, 2, 2});
        wall->setLayer(8);
        crate = box("Crate", {9, 0, 0}, {1, 1, 1});
        // Keeps the crate in the row when a test runs steps.
        body(crate)->useGravity = false;
    }
    GameObject* zone;
    GameObject* wall;
    GameObject* crate;
};

struct RayCase {
    const char* name;
    float maxDistance;
    int layerMask;
    bool hitTriggers;
    const char* expected; // null: no hit
    float distance;
};

class Raycasts : public QueryTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Raycasts, FirstHitAlongTheRay) {
    const RayCase& c = GetParam();
    RaycastHit hit;
    // The direction has length 2, yet the distances expected below are in metres, so its length
    // must not scale the result.
    bool found = Physics::raycast({0, 0, 0}, {2, 0, 0}, c.maxDistance, hit, c.layerMask, c.hitTriggers);
    ASSERT_EQ(found, c.expected != nullptr);
    if (!found) return;
    EXPECT_EQ(hit.gameObject()->name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.x, c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
}

// The wall's bit is 1 << 8. Its complement lets the ray through to the crate; the bit alone hides
// even the zone, although triggers are asked for. A limit of 5 ends short of the wall's face at
// 5.5.
INSTANTIATE_TEST_SUITE_P(
    Physics, Raycasts,
    ::testing::Values(RayCase{"SkipsTriggers", Physics::kInfinity, Physics::kDefaultRaycastLayers, false, "Wall", 5.5f},
                      RayCase{"HitsTriggersWhenAsked", Physics::kInfinity, Physics::kDefaultRaycastLayers, true, "Zone", 2.5f},
                      RayCase{"LayerMaskSkipsTheWall", Physics::kInfinity, ~(1 << 8), false, "Crate", 8.5f},
                      RayCase{"OnlyTheWallsLayer", Physics::kInfinity, 1 << 8, true, "Wall", 5.5f},
                      RayCase{"StopsAtMaxDistance", 5.0f, Physics::kDefaultRaycastLayers, false, nullptr, 0},
                      RayCase{"ZeroDistanceFindsNothing", 0.0f, Physics::kAllLayers, true, nullptr, 0}),
    [](const ::testing::TestParamInfo<RayCase>& i) { return std::string(i.param.name); });

TEST_F(QueryTest, LinecastEndsAtItsTarget) {
    RaycastHit hit;
    EXPECT_FALSE(Physics::linecast({0, 0, 0}, {5.4f, 0, 0}, hit));
    ASSERT_TRUE(Physics::linecast({0, 0, 0}, {20, 0, 0}, hit));
    EXPECT_EQ(hit.collider, wall->getComponent<BoxCollider>());
    // From the far side the crate comes first.
    ASSERT_TRUE(Physics::linecast({20, 0, 0}, {0, 0, 0}, hit));
    EXPECT_EQ(hit.gameObject(), crate);
    EXPECT_EQ(hit.rigidbody(), crate->getComponent<Rigidbody>());
    EXPECT_NEAR(hit.normal.x, 1.0f, 1e-3f);
}

TEST_F(QueryTest, DisabledAndInactiveCollidersAreNotHit) {
    wall->getComponent<BoxCollider>()->setEnabled(false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::linecast({0, 0, 0}, {20, 0, 0}, hit));
    EXPECT_EQ(hit.gameObject(), crate);
    // Now only the zone is left on the line, and linecast passes triggers by unless told
    // otherwise.
    crate->setActive(false);
    EXPECT_FALSE(Physics::linecast({0, 0, 0}, {20, 0, 0}, hit));
}

TEST_F(QueryTest, SeesCollidersMadeAndMovedThisFrame) {
    GameObject* post = box("Post", {1, 0, 0}, {0.2f, 2, 0.2f});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {1, 0, 0}, 100, hit));
    EXPECT_EQ(hit.gameObject(), post);
    steps(1);
    post->transform().setPosition({1, 0, 5});
    // The world still has the post at its old place; this carries the move over without another
    // step.
    Physics::syncTransforms();
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {1, 0, 0}, 100, hit));
    EXPECT_EQ(hit.gameObject(), wall);
}

TEST_F(QueryTest, RaycastAllListsEveryHitNearestFirst) {
    auto hits = Physics::raycastAll({0, 0, 0}, {1, 0, 0}, 100, Physics::kAllLayers, true);
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Zone", "Wall", "Crate"}));
}

TEST_F(QueryTest, CompoundPartsAndMeshesAreHitByTheirOwnCollider) {
    GameObject* car = scene->createObject("Car");
    car->transform().setPosition({0, 0, 10});
    body(car)->useGravity = false;
    GameObject* cabin = box("Cabin", {0, 1, 10}, {1, 1, 1}, false, car);
    // The chassis reaches 1.5 to each side and the cabin only 0.5, so the ray dropped at x = 1.2
    // misses the cabin and meets the chassis.
    box("Chassis", {0, 0, 10}, {3, 0.5f, 1}, false, car);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 5, 10}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.gameObject(), cabin);
    EXPECT_EQ(hit.rigidbody(), car->getComponent<Rigidbody>());
    ASSERT_TRUE(Physics::raycast({1.2f, 5, 10}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.gameObject()->name(), "Chassis");

    GameObject* ramp = scene->createObject("Ramp");
    ramp->transform().setPosition({0, 0, -10});
    ramp->transform().setLocalScale({2, 1, 2});
    // This winding turns both triangles face up, which the normal checked below depends on.
    ramp->addComponent<MeshCollider>()->setMesh({{-1, 0, -1}, {1, 0, -1}, {1, 1, 1}, {-1, 1, 1}}, {0, 2, 1, 0, 3, 2});
    // Scaled twice along Z, the ramp rises 1 m over 4 m: at z = -10 it is 0.5 m high.
    ASSERT_TRUE(Physics::raycast({0.5f, 5, -10}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.gameObject(), ramp);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    // A rise of 1 over 4 gives a normal with y = 4 / sqrt(17), about 0.97.
    EXPECT_GT(hit.normal.y, 0.9f);
}

TEST_F(QueryTest, OverlapsFindSolidsAndTriggersWhenAsked) {
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->gameObject().name());
        // Sorted so that the comparison does not depend on the order in which the overlaps are
        // found.
        std::sort(out.begin(), out.end());
        return out;
    };
    // The zone's face at 3.5 and the wall's at 5.5 are both 1 m from the centre: a radius of 1.2
    // reaches them, 0.4 reaches neither.
    EXPECT_EQ(names(Physics::overlapSphere({4.5f, 0, 0}, 1.2f)), std::vector<std::string>{"Wall"});
    EXPECT_EQ(names(Physics::overlapSphere({4.5f, 0, 0}, 1.2f, Physics::kAllLayers, true)), (std::vector<std::string>{"Wall", "Zone"}));
    EXPECT_TRUE(Physics::overlapSphere({4.5f, 0, 0}, 0.4f).empty());
    EXPECT_EQ(names(Physics::overlapCapsule({6, 0, 0}, {9, 0, 0}, 0.2f)), (std::vector<std::string>{"Crate", "Wall"}));
    EXPECT_FALSE(Physics::checkSphere({6, 0, 0}, 1.0f, ~(1 << 8)));
}

TEST_F(QueryTest, ShapeCastsStopWhereTheShapeTouches) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::sphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.gameObject(), wall);
    // The distance is how far the sphere's centre travels: 5.5 to the wall's face less the radius
    // of 0.5.
    EXPECT_NEAR(hit.distance, 5.0f, 0.01f);
    // Past the masked wall, an upright capsule reaching down to y = 0.1 meets the crate.
    ASSERT_TRUE(Physics::capsuleCast({0, 0.4f, 0}, {0, 2.5f, 0}, 0.3f, {1, 0, 0}, hit, 20, ~(1 << 8)));
    EXPECT_EQ(hit.gameObject(), crate);
    EXPECT_NEAR(hit.distance, 8.2f, 0.01f);
    // One whose bottom clears the wall's top (y = 1) passes over everything.
    EXPECT_FALSE(Physics::capsuleCast({0, 1.35f, 0}, {0, 3, 0}, 0.3f, {1, 0, 0}, hit, 20));
}

// Uses no fixture, so no PhysicsWorld has been set up here: the static queries must then report no
// hit instead of failing.
TEST(QueryWithoutWorld, FindsNothing) {
    RaycastHit hit;
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {1, 0, 0}, 10, hit));
    EXPECT_TRUE(Physics::overlapSphere({0, 0, 0}, 10).empty());
}

} // namespace
} // namespace iw::test

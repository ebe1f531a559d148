/*
 * Holds a yes-or-no overlap test for convex shapes against Bullet's own contact points. A
 * parameterised case builds two shapes, slides the second through the first, and at each stop asks
 * both sides the same question. Stops too close to the surface are left out, because there the two
 * methods may fairly differ. A second test gives a compound a known layout and checks which child
 * bits come back, and which shapes the direct test declines.
 */
#include "engine/physics/TriggerOverlap.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>

namespace iw::test {
namespace {

// Bullet's own verdict through its full contact algorithms: the deepest point below zero.
float bulletDistance(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b, const btTransform& tb) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    // The objects are never added to the world; contactPairTest runs the pair's algorithm on them
    // directly, so the broadphase stays empty.
    btCollisionObject oa, ob;
    oa.setCollisionShape(const_cast<btCollisionShape*>(&a));
    ob.setCollisionShape(const_cast<btCollisionShape*>(&b));
    oa.setWorldTransform(ta);
    ob.setWorldTransform(tb);
    struct Deepest : btCollisionWorld::ContactResultCallback {
        // Stays at 1e9 when Bullet reports no point at all, which the caller then reads as far
        // outside.
        float distance = 1e9f;
        btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int, int) override {
            distance = std::min(distance, p.getDistance());
            return 0;
        }
    } cb;
    world.contactPairTest(&oa, &ob, cb);
    return cb.distance;
}

btTransform at(float x, float y, float z, btQuaternion q = btQuaternion::getIdentity()) { return btTransform(q, btVector3(x, y, z)); }

struct OverlapCase {
    const char* name;
    std::function<std::unique_ptr<btConvexShape>()> a, b; // a sits at the origin
    btQuaternion rotationA, rotationB;
    btVector3 path; // b moves from -path to +path through a
    // Bullet's box-box detector measures an edge against an edge along its best face axis, so
    // near the surface it may call a shallow crossing a near miss.
    float band = 2e-3f;
};

// Box sizes are half extents, so box(3, 3, 3) is six units wide. Bullet's capsule height runs
// between the two sphere centres along y: capsule(0.4, 1.2) is 2.0 tall from end to end.
std::unique_ptr<btConvexShape> box(float x, float y, float z) { return std::make_unique<btBoxShape>(btVector3(x, y, z)); }
std::unique_ptr<btConvexShape> capsule(float r, float h) { return std::make_unique<btCapsuleShape>(r, h); }
std::unique_ptr<btConvexShape> sphere(float r) { return std::make_unique<btSphereShape>(r); }

class TriggerOverlap : public ::testing::TestWithParam<OverlapCase> {};

// Along a path through the first shape, the boolean test agrees with Bullet's contact points
// everywhere but within a hair of the surface.
TEST_P(TriggerOverlap, AgreesWithBulletsContactAlgorithms) {
    const OverlapCase& c = GetParam();
    auto a = c.a();
    auto b = c.b();
    int inside = 0, outside = 0;
    // 401 stops take the factor from -1 at i = 0 through 0 at i = 200 to +1 at i = 400. For a path
    // of (6, 0, 0) that is a step of 0.03.
    for (int i = 0; i <= 400; ++i) {
        const btVector3 p = c.path * (-1.0f + i / 200.0f);
        // An offset across the path, so edges and corners are crossed too.
        const btTransform ta = at(0, 0, 0, c.rotationA);
        const btTransform tb = at(p.x() + 0.13f, p.y() + 0.07f, p.z(), c.rotationB);
        const float d = bulletDistance(*a, ta, *b, tb);
        const bool mine = convexShapesOverlap(*a, ta, *b, tb);
        // Applied to the magnitude, so a stop is skipped just inside as well as just outside; it
        // then counts towards neither total.
        if (std::abs(d) < c.band) continue;
        EXPECT_EQ(mine, d < 0) << "at " << p.x() << "," << p.y() << "," << p.z() << ": Bullet's distance " << d;
        ++(d < 0 ? inside : outside);
    }
    // Without these floors a path that missed the shape, or never left it, would pass with one of
    // the two answers untested.
    EXPECT_GT(inside, 20) << "the path crosses the shape";
    EXPECT_GT(outside, 20);
}

const btQuaternion kTurned(btVector3(0.3f, 1, 0.2f).normalized(), 0.7f);
// A quarter turn about z lays a y-aligned capsule along x.
const btQuaternion kLying(btVector3(0, 0, 1), SIMD_HALF_PI);

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerOverlap,
    ::testing::Values(
        OverlapCase{"CapsuleThroughBox", [] { return box(3, 3, 3); }, [] { return capsule(0.4f, 1.2f); }, btQuaternion::getIdentity(),
                    btQuaternion::getIdentity(), {6, 0, 0}},
        OverlapCase{"TiltedCapsuleOverTurnedBox", [] { return box(2, 1, 1.5f); }, [] { return capsule(0.3f, 2); }, kTurned, kLying, {3, 3, 1}},
        OverlapCase{"CapsuleEndOnIntoBox", [] { return box(1, 1, 1); }, [] { return capsule(0.5f, 1); }, btQuaternion::getIdentity(),
                    btQuaternion::getIdentity(), {0, 4, 0}},
        OverlapCase{"SphereThroughTurnedBox", [] { return box(1, 2, 0.5f); }, [] { return sphere(0.7f); }, kTurned, btQuaternion::getIdentity(),
                    {3, 2, 2}},
        OverlapCase{"CrateThroughZone", [] { return box(3, 3, 3); }, [] { return box(0.5f, 0.5f, 0.5f); }, btQuaternion::getIdentity(),
                    btQuaternion::getIdentity(), {5, 0.5f, 0}},
        OverlapCase{"TurnedBoxesEdgeOn", [] { return box(1, 1, 1); }, [] { return box(0.5f, 2, 0.5f); }, kTurned, kLying, {3, 2, 0.5f}, 2e-2f},
        OverlapCase{"CapsulesCrossing", [] { return capsule(0.5f, 2); }, [] { return capsule(0.3f, 1); }, btQuaternion::getIdentity(), kLying,
                    {2, 3, 0.2f}},
        OverlapCase{"SphereAlongCapsule", [] { return capsule(0.5f, 2); }, [] { return sphere(0.4f); }, kTurned, btQuaternion::getIdentity(),
                    {0.5f, 3, 0}},
        OverlapCase{"SpheresMeeting", [] { return sphere(1); }, [] { return sphere(0.5f); }, btQuaternion::getIdentity(),
                    btQuaternion::getIdentity(), {3, 0, 0}},
        OverlapCase{"CylinderThroughBox", [] { return box(1, 1, 1); }, [] { return std::make_unique<btCylinderShape>(btVector3(0.5f, 1, 0.5f)); },
                    btQuaternion::getIdentity(), kTurned, {3, 1, 0}}),
    [](const ::testing::TestParamInfo<OverlapCase>& i) { return std::string(i.param.name); });

// A compound's children are told apart, and a mesh is left to Bullet's full path.
TEST(TriggerOverlapChildren, NamesTheCompoundChildrenThatOverlap) {
    btCompoundShape body;
    btBoxShape part(btVector3(0.5f, 0.5f, 0.5f));
    btSphereShape head(0.5f);
    body.addChildShape(at(-2, 0, 0), &part);
    body.addChildShape(at(2, 0, 0), &head);
    btBoxShape zone(btVector3(1, 1, 1));
    EXPECT_TRUE(triggerTestable(body));
    // Bit i of the result stands for child i. The zone covers x -3.5 to -1.5 and meets the box at
    // -2.5 to -1.5, child 0, hence 1.
    EXPECT_EQ(overlappingChildren(body, at(0, 0, 0), zone, at(-2.5f, 0, 0)), 1u);
    // The compound may be either argument. Now the zone covers 1.5 to 3.5 and meets the sphere,
    // child 1, so bit 1 gives 2.
    EXPECT_EQ(overlappingChildren(zone, at(2.5f, 0, 0), body, at(0, 0, 0)), 2u);
    // Centred, the zone ends at -1 and 1, half a unit short of both children.
    EXPECT_EQ(overlappingChildren(body, at(0, 0, 0), zone, at(0, 0, 0)), 0u);

    btTriangleMesh tris;
    tris.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    btBvhTriangleMeshShape mesh(&tris, true);
    EXPECT_FALSE(triggerTestable(mesh));
    btCompoundShape withMesh;
    // One mesh child is enough to make the whole compound unfit for the direct test.
    withMesh.addChildShape(at(0, 0, 0), &mesh);
    EXPECT_FALSE(triggerTestable(withMesh));
}

} // namespace
} // namespace iw::test

/*
 * Checks the world's queries in three ways: against Bullet's own ray and contact tests, after
 * colliders have moved, and after their values were edited in place. The first builds one random
 * scene from a fixed seed, puts each question both to PhysicsWorld and, through callbacks written
 * here, to the Bullet world under it, and compares the answers without tolerance. The other two
 * are parameterised: they put simple shapes at known places, change them, run a step and cast rays
 * whose results follow from the geometry.
 */
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsBody.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <algorithm>
#include <random>

namespace iw::test {
namespace {

// The world's queries take shortcuts around Bullet's own; here both answer the same questions
// over a jumble of turned, thin, touching and overlapping boxes, triggers, spheres and a
// compound body, and must agree exactly: the same colliders, points, normals and distances in
// the same order. Grazing rays and spheres at the boxes' surfaces are where shortcuts go wrong.
class QueryAgreement : public PhysicsTest {
protected:
    // The scene draws from a generator of its own, so changing how many queries a test draws from
    // rng_ leaves the boxes as they are. Every ninth box is a trigger and every odd one is turned:
    // 9 is a turned trigger, 18 an unturned one.
    QueryAgreement() {
        std::mt19937 rng(7);
        auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
        for (int i = 0; i < 240; ++i) {
            const glm::vec3 size{uni(0.05f, 6), uni(0.05f, 4), uni(0.05f, 6)};
            GameObject* o = box("Box" + std::to_string(i), {uni(-20, 20), uni(-2, 6), uni(-20, 20)}, size, i % 9 == 0);
            if (i % 2) o->transform().setRotation(glm::normalize(glm::quat(uni(-1, 1), uni(-1, 1), uni(-1, 1), uni(-1, 1))));
            boxes.push_back(o);
        }
        // Flush neighbours: a kerb along a road, both tops at y = 0.15.
        box("Road", {0, 0, 30}, {10, 0.3f, 4});
        // The road ends at z = 30 + 2 = 32, just where the kerb begins at 32.25 - 0.25, so the two
        // tops meet in a seam with no gap.
        box("Kerb", {0, 0, 32.25f}, {10, 0.3f, 0.5f});
        for (int i = 0; i < 6; ++i) {
            GameObject* s = scene->createObject("Ball" + std::to_string(i));
            s->transform().setPosition({uni(-20, 20), uni(0, 4), uni(-20, 20)});
            s->addComponent<SphereCollider>()->radius = uni(0.2f, 2);
        }
        GameObject* car = scene->createObject("Car");
        car->transform().setPosition({3, 1, -25});
        body(car)->useGravity = false;
        box("Cabin", {3, 2, -25}, {1, 1, 1}, false, car);
        box("Chassis", {3, 1, -25}, {3, 0.5f, 1}, false, car);
        // No step runs in these tests, and the Bullet helpers below read bulletWorld() directly,
        // so the colliders have to be put there first.
        physics.syncTransforms();
        rng_.seed(11);
    }

    float uni(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }
    glm::vec3 anywhere() { return {uni(-25, 25), uni(-3, 8), uni(-30, 35)}; }

    static Collider* colliderOf(const btCollisionObject* o, int child) {
        const auto* b = static_cast<const PhysicsBody*>(o->getUserPointer());
        return b ? b->part(child) : nullptr;
    }
    // Bullet passes the child index of a compound in m_triangleIndex and gives no shape info for a
    // plain convex shape, hence -1.
    static int childOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }
    // What the world's queries test at all: objects of colliders, solid unless triggers are asked for.
    static bool testable(const btBroadphaseProxy* p, bool triggers) {
        // Stands in for Bullet's group and mask check in the callbacks below, so layers play no
        // part; the world is asked with kAllLayers to match.
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        const auto* b = static_cast<const PhysicsBody*>(o->getUserPointer());
        return b && !b->parts.empty() && (triggers || o->hasContactResponse());
    }

    // Bullet's own closest ray, solids only unless triggers are asked for.
    bool bulletRaycast(glm::vec3 from, glm::vec3 to, bool triggers, RaycastHit& hit) {
        // Bullet reports a hit only if it is nearer than the closest so far, so overwriting found
        // each time leaves the collider of the nearest one, the same hit whose point and normal
        // the base class keeps.
        struct Closest : btCollisionWorld::ClosestRayResultCallback {
            using ClosestRayResultCallback::ClosestRayResultCallback;
            bool triggers = false;
            Collider* found = nullptr;
            bool needsCollision(btBroadphaseProxy* p) const override { return testable(p, triggers); }
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool world) override {
                found = colliderOf(r.m_collisionObject, childOf(r.m_localShapeInfo));
                return ClosestRayResultCallback::addSingleResult(r, world);
            }
        } cb(toBt(from), toBt(to));
        cb.triggers = triggers;
        physics.bulletWorld().rayTest(toBt(from), toBt(to), cb);
        if (!cb.hasHit()) return false;
        hit.point = toGlm(cb.m_hitPointWorld);
        hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
        // The fraction runs from 0 at from to 1 at to: 0.25 of a 10 m segment is 2.5 m. Results
        // are compared for exact equality, so rearranging this arithmetic can break the match in
        // the last bit.
        hit.distance = glm::length(to - from) * cb.m_closestHitFraction;
        hit.collider = cb.found;
        return true;
    }

    std::vector<RaycastHit> bulletRaycastAll(glm::vec3 from, glm::vec3 to) {
        struct All : btCollisionWorld::RayResultCallback {
            glm::vec3 from, to;
            std::vector<RaycastHit> hits;
            bool needsCollision(btBroadphaseProxy* p) const override { return testable(p, true); }
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool world) override {
                // The normal may come in the object's own space; the world flag tells whether it
                // still has to be turned.
                btVector3 n = world ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
                hits.push_back({glm::mix(from, to, r.m_hitFraction), glm::normalize(toGlm(n)), glm::length(to - from) * r.m_hitFraction,
                                colliderOf(r.m_collisionObject, childOf(r.m_localShapeInfo))});
                // Handing back the unchanged fraction, 1 from the start, keeps the ray at full
                // length, so hits behind the first are reported too.
                return m_closestHitFraction;
            }
        } cb;
        cb.from = from;
        cb.to = to;
        physics.bulletWorld().rayTest(toBt(from), toBt(to), cb);
        std::sort(cb.hits.begin(), cb.hits.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
        return cb.hits;
    }

    std::vector<Collider*> bulletOverlapSphere(glm::vec3 center, float radius) {
        btSphereShape shape(radius);
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
        struct Found : btCollisionWorld::ContactResultCallback {
            const btCollisionObject* probe = nullptr;
            std::vector<Collider*> found;
            bool needsCollision(btBroadphaseProxy* p) const override { return testable(p, false); }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0, const btCollisionObjectWrapper* w1, int,
                                     int i1) override {
                // Bullet also reports points between shapes that are near but still apart, with a
                // positive distance; an exact touch, at 0, counts as overlap.
                if (cp.getDistance() > 0) return 0;
                // The probe can be on either side of the pair; the object and index wanted are
                // those of the other side.
                const bool first = w0->getCollisionObject() == probe;
                Collider* c = colliderOf(first ? w1->getCollisionObject() : w0->getCollisionObject(), first ? i1 : i0);
                // testable() judges whole objects, this judges the single part. A collider can
                // yield several contact points but is listed once, at its first, as the order is
                // compared too.
                if (c && !c->actsAsTrigger() && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
                return 0;
            }
        } cb;
        cb.probe = &probe;
        physics.bulletWorld().contactTest(&probe, cb);
        return cb.found;
    }

    // Rays along a box's face, at heights from touching to clearly above it.
    std::vector<std::pair<glm::vec3, glm::vec3>> grazingRays() {
        std::vector<std::pair<glm::vec3, glm::vec3>> rays;
        for (size_t i = 0; i < boxes.size(); i += 3) {
            const Transform& t = boxes[i]->transform();
            const glm::vec3 half = boxes[i]->getComponent<BoxCollider>()->size.get() * 0.5f;
            for (float lift : {-0.002f, 0.0f, 0.003f, 0.008f, 0.012f, 0.02f, 0.05f, 0.07f}) {
                const glm::vec3 top = t.transformPoint({0, half.y + lift, 0});
                // Runs along the box's own X axis with a slight tilt. With a half width of 3 the
                // tilt shifts the ray by at most 0.002 * 3 = 0.006 over the face, so one lifted by
                // 0.003 may dip into the box while one at 0.008 stays clear.
                const glm::vec3 along = t.rotation() * glm::vec3(1, uni(-0.002f, 0.002f), uni(-0.3f, 0.3f));
                rays.push_back({top - along * (half.x + 3), top + along * (half.x + 3)});
                rays.push_back({top + glm::vec3(0, 5, 0), top - glm::vec3(0, 5, 0) + along * 0.01f});
            }
        }
        return rays;
    }

    std::vector<GameObject*> boxes;
    // Each draw moves it on, so an added or reordered draw changes the rays and spheres that come
    // after it.
    std::mt19937 rng_;
};

void expectSame(const RaycastHit& a, const RaycastHit& b, const std::string& what) {
    EXPECT_EQ(a.collider, b.collider) << what;
    EXPECT_EQ(a.point, b.point) << what;
    EXPECT_EQ(a.normal, b.normal) << what;
    EXPECT_EQ(a.distance, b.distance) << what;
}

TEST_F(QueryAgreement, RaysFindWhatBulletsRayTestFinds) {
    auto rays = grazingRays();
    for (int i = 0; i < 1500; ++i) rays.push_back({anywhere(), anywhere()});
    for (int i = 0; i < 300; ++i) {
        const glm::vec3 from = boxes[static_cast<size_t>(i) % boxes.size()]->transform().position(); // from inside a box
        rays.push_back({from, from + glm::vec3(uni(-30, 30), uni(-10, 10), uni(-30, 30))});
    }
    int hits = 0;
    for (const auto& [from, to] : rays) {
        const std::string what = "ray " + std::to_string(from.x) + "," + std::to_string(from.y) + "," + std::to_string(from.z);
        for (bool triggers : {false, true}) {
            RaycastHit ours, theirs;
            // This overload takes two end points, while the static Physics::raycast used further
            // down takes an origin, a direction and a distance.
            const bool found = physics.raycast(from, to, ours, Physics::kAllLayers, triggers);
            ASSERT_EQ(found, bulletRaycast(from, to, triggers, theirs)) << what;
            if (found) expectSame(ours, theirs, what);
            hits += found;
        }
        const auto ours = physics.raycastAll(from, to, Physics::kAllLayers, true);
        const auto theirs = bulletRaycastAll(from, to);
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // size of ours.
        ASSERT_EQ(ours.size(), theirs.size()) << what;
        for (size_t k = 0; k < ours.size(); ++k) expectSame(ours[k], theirs[k], what);
    }
    EXPECT_GT(hits, 1000); // the rays do meet things
}

TEST_F(QueryAgreement, SphereOverlapsFindWhatBulletsContactTestFinds) {
    std::vector<std::pair<glm::vec3, float>> spheres;
    for (int i = 0; i < 600; ++i) spheres.push_back({anywhere(), uni(0.05f, 9)});
    // Touching a face from outside and from inside, around the box's margin.
    for (size_t k = 0; k < boxes.size(); k += 2) {
        const size_t i = k % boxes.size();
        const Transform& t = boxes[i]->transform();
        const glm::vec3 half = boxes[i]->getComponent<BoxCollider>()->size.get() * 0.5f;
        for (float gap : {-0.3f, -0.04f, -0.01f, 0.0f, 0.01f, 0.04f, 0.06f, 0.3f}) {
            const float r = uni(0.1f, 3);
            // gap is the space left between sphere and face: at 0 they just touch, and at -0.3 a
            // sphere of radius 0.1 has its centre 0.2 below the face and lies wholly under it.
            spheres.push_back({t.transformPoint({0, half.y, 0}) + t.rotation() * glm::vec3(0, r + gap, 0), r});
            // Outward along this diagonal the corner itself is the box's nearest point, so a
            // positive r + gap is the true distance from the centre to the box.
            spheres.push_back({t.transformPoint(half) + glm::normalize(t.rotation() * glm::vec3(1, 1, 1)) * (r + gap), r}); // at a corner
        }
    }
    size_t found = 0;
    for (const auto& [center, radius] : spheres) {
        const auto ours = physics.overlapSphere(center, radius, Physics::kAllLayers, false);
        EXPECT_EQ(ours, bulletOverlapSphere(center, radius)) << center.x << "," << center.y << "," << center.z << " r " << radius;
        found += ours.size();
    }
    EXPECT_GT(found, 500u);
}

// Boxes that moved are found where they are after the step, whoever moved them.
struct MoveCase {
    const char* name;
    bool kinematic, dynamic;
    int restSteps; // steps left alone before the move
};

class MovedColliders : public PhysicsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MovedColliders, RaysFindThemWhereTheyAreAfterAStep) {
    const MoveCase& c = GetParam();
    GameObject* post = box("Post", {0, 0, 5}, {1, 2, 1});
    if (c.kinematic || c.dynamic) body(post, c.kinematic)->useGravity = false;
    steps(c.restSteps);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit));
    // The post is 1 m wide, so at 4 or -6 it is well off the ray at x = 0. The last move takes it
    // back to a place it has already left.
    for (float x : {4.0f, -6.0f, 4.0f}) {
        post->transform().setPosition({x, 0, 5});
        steps(1);
        EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 20, hit)) << x;
        ASSERT_TRUE(Physics::raycast({x, 0, 0}, {0, 0, 1}, 20, hit)) << x;
        EXPECT_EQ(hit.gameObject(), post);
        EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
        steps(c.restSteps);
        ASSERT_TRUE(Physics::raycast({x, 0, 0}, {0, 0, 1}, 20, hit)) << x << " after resting";
        EXPECT_TRUE(Physics::overlapSphere({x, 0, 5}, 0.3f).size() == 1);
    }
}

// With 0 the post moves at every step. 200 steps are 4 s, longer than the 2 s of stillness after
// which Bullet by default lets a body sleep.
INSTANTIATE_TEST_SUITE_P(Physics, MovedColliders,
                         ::testing::Values(MoveCase{"StaticMovedByCode", false, false, 3}, MoveCase{"StaticMovedEachStep", false, false, 0},
                                           MoveCase{"KinematicBody", true, false, 3}, MoveCase{"TeleportedDynamicBody", false, true, 3},
                                           MoveCase{"TeleportedSleepingBody", false, true, 200}),
                         [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

// Values written while the collider is in the world take effect at the next step, whether
// code sets them or a scene binding does through the type's fields.
struct EditCase {
    const char* name;
    // Called on the block, the ball and the pill in turn, so an edit has to cope with each kind of
    // collider.
    std::function<void(GameObject&)> edit;
    bool hitAfter; // does a ray 1.2 m off the centre hit after the edit
};

class EditedColliders : public PhysicsTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditedColliders, TakeEffectAtTheNextStep) {
    GameObject* o = box("Block", {0, 0, 5}, {1, 1, 1});
    GameObject* ball = scene->createObject("Ball");
    ball->transform().setPosition({0, 0, -5});
    ball->addComponent<SphereCollider>()->radius = 0.5f;
    GameObject* pill = scene->createObject("Pill");
    pill->transform().setPosition({0, 0, 15});
    pill->addComponent<CapsuleCollider>();
    // The shapes must be in the world at their old sizes before the edit, or the test would only
    // show that new colliders are read properly.
    steps(2);
    GetParam().edit(*o);
    GetParam().edit(*ball);
    GetParam().edit(*pill);
    steps(1);
    RaycastHit hit;
    // Block and ball first reach 0.5 to the side, short of x = 1.2. At 3 m the block reaches 1.5
    // and is met at z = 3.5; with radius 1.5 the ball is met sqrt(1.5² - 1.2²) = 0.9 before its
    // centre, 4.1 m along the ray.
    EXPECT_EQ(Physics::raycast({1.2f, 0, 0}, {0, 0, 1}, 4.5f, hit), GetParam().hitAfter);
    EXPECT_EQ(Physics::raycast({1.2f, 0, 0}, {0, 0, -1}, 5, hit), GetParam().hitAfter);
    EXPECT_EQ(Physics::raycast({1.2f, 0, 10}, {0, 0, 1}, 5, hit), GetParam().hitAfter);
}

// Sets a field by name through the type info. Components of other types and unknown fields are
// passed over silently, so one edit can name all three collider types.
void setField(GameObject& o, const char* type, const char* field, const json& value) {
    for (auto& c : o.components())
        if (c->typeInfo()->isA(type))
            if (const FieldInfo* f = c->typeInfo()->findField(field)) f->read(*c, value, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, EditedColliders,
    ::testing::Values(EditCase{"Untouched", [](GameObject&) {}, false},
                      EditCase{"GrownByCode",
                               [](GameObject& o) {
                                   if (auto* b = o.getComponent<BoxCollider>()) b->size = {3, 3, 3};
                                   if (auto* s = o.getComponent<SphereCollider>()) s->radius = 1.5f;
                                   if (auto* c = o.getComponent<CapsuleCollider>()) {
                                       // Direction 0 lays the capsule along X, the axis on which
                                       // the ray is offset, so that its height brings it into the
                                       // ray's way.
                                       c->direction = 0;
                                       c->height = 3.0f;
                                   }
                               },
                               true},
                      EditCase{"GrownByItsFields",
                               [](GameObject& o) {
                                   setField(o, "BoxCollider", "size", json::array({3, 3, 3}));
                                   setField(o, "SphereCollider", "radius", 1.5);
                                   setField(o, "CapsuleCollider", "radius", 1.5);
                               },
                               true},
                      EditCase{"GrownThenMadeATrigger",
                               [](GameObject& o) {
                                   setField(o, "BoxCollider", "size", json::array({3, 3, 3}));
                                   setField(o, "SphereCollider", "radius", 1.5);
                                   setField(o, "CapsuleCollider", "radius", 1.5);
                                   // The shapes still grow, but the rays do not ask for triggers,
                                   // so none may hit. Each object has a single collider, found
                                   // here through the base class.
                                   o.getComponent<Collider>()->isTrigger = true;
                               },
                               false}),
    [](const ::testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace iw::test

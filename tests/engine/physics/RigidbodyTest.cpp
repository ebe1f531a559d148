#include "tests/engine/physics/PhysicsFixture.h"

#include <cstring>

namespace iw::test {
namespace {

using RigidbodyTest = PhysicsTest;

TEST_F(RigidbodyTest, BoxFallsOntoStaticBoxAndRestsOnTop) {
    box("Table", {0, 1, 0}, {4, 2, 4}); // top at y = 2
    GameObject* crate = box("Crate", {0.3f, 6, 0}, {1, 1, 1});
    Rigidbody* rb = body(crate);
    steps(150);
    EXPECT_NEAR(crate->transform().position().y, 2.5f, 0.02f);
    EXPECT_NEAR(crate->transform().position().x, 0.3f, 0.01f);
    EXPECT_LT(glm::length(rb->velocity()), 0.05f);
    glm::vec3 up = crate->transform().up();
    EXPECT_GT(up.y, 0.999f);
}

TEST_F(RigidbodyTest, ScaledAndChildCollidersRestAtTheirOwnHeight) {
    ground();
    // Scale 2 turns the unit box into a 2 m box: centre 1 m up.
    GameObject* big = box("Big", {-5, 4, 0}, {1, 1, 1});
    big->transform().setLocalScale(glm::vec3(2.0f));
    body(big);
    // A body whose only collider hangs 1 m below it comes to rest 1.25 m up.
    GameObject* lamp = scene->createObject("Lamp");
    lamp->transform().setPosition({5, 4, 0});
    body(lamp)->freezeRotation(true);
    box("Shade", {5, 3, 0}, {0.5f, 0.5f, 0.5f}, false, lamp);
    steps(150);
    EXPECT_NEAR(big->transform().position().y, 1.0f, 0.02f);
    EXPECT_NEAR(lamp->transform().position().y, 1.25f, 0.02f);
}

TEST_F(RigidbodyTest, KinematicSwitchesAtRunTime) {
    ground();
    GameObject* crate = box("Crate", {0, 5, 0}, {1, 1, 1});
    Rigidbody* rb = body(crate, true);
    steps(20);
    EXPECT_FLOAT_EQ(crate->transform().position().y, 5.0f); // held by its transform
    rb->setKinematic(false);
    steps(20);
    float fallen = crate->transform().position().y;
    EXPECT_LT(fallen, 4.5f); // about half of g × 0.4²
    EXPECT_LT(rb->velocity().y, -3.0f);
    rb->setKinematic(true);
    steps(20);
    EXPECT_NEAR(crate->transform().position().y, fallen, 1e-4f);
    EXPECT_EQ(rb->velocity(), glm::vec3(0.0f));
    // Back to dynamic it starts from rest, then falls to the ground.
    rb->isKinematic = false;
    steps(1);
    EXPECT_GT(rb->velocity().y, -0.5f);
    steps(150);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
}

TEST_F(RigidbodyTest, KinematicBodyPushesDynamicOnes) {
    ground();
    GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    body(crate);
    GameObject* pusher = box("Pusher", {-3, 1, 0}, {1, 2, 3});
    body(pusher, true);
    steps(10);
    for (int i = 0; i < 100; ++i) {
        pusher->transform().translate({0.04f, 0, 0}, true);
        steps(1);
    }
    // The pusher's front face ended at x = 1.5; the crate is ahead of it.
    EXPECT_GT(crate->transform().position().x, 1.9f);
}

// A body that rested as a dynamic one (and so took part in the islands) and then turned
// kinematic pushes crates as one made kinematic from the start does.
TEST_F(RigidbodyTest, BodyTurnedKinematicPushesDynamicOnes) {
    ground();
    std::vector<GameObject*> crates;
    for (float z : {-12.0f, 0.0f, 12.0f}) {
        crates.push_back(box("Crate", {0, 0.5f, z}, {1, 1, 1}));
        body(crates.back());
    }
    GameObject* pusher = box("Pusher", {-3, 1, 0}, {1, 2, 3});
    Rigidbody* rb = body(pusher);
    steps(30);
    rb->setKinematic(true);
    for (int i = 0; i < 100; ++i) {
        pusher->transform().translate({0.04f, 0, 0}, true);
        steps(1);
    }
    EXPECT_GT(crates[1]->transform().position().x, 1.9f);
    EXPECT_NEAR(crates[0]->transform().position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(crates[2]->transform().position().x, 0.0f, 1e-3f);
    // As Bullet's own island pass leaves them: what is not dynamic belongs to no island.
    const btCollisionObjectArray& objects = physics.bulletWorld().getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        if (objects[i]->isStaticOrKinematicObject()) {
            EXPECT_EQ(objects[i]->getIslandTag(), -1) << i;
        }
    }
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    glm::vec3 push;
    glm::vec3 velocityAfterOneStep; // mass 2, no gravity
};

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeVelocityAsNamed) {
    const ForceCase& c = GetParam();
    GameObject* o = box("Puck", {0, 10, 0}, {1, 1, 1});
    Rigidbody* rb = body(o, false, 2.0f);
    rb->useGravity = false;
    steps(1);
    rb->addForce(c.push, c.mode);
    steps(1);
    glm::vec3 v = rb->velocity();
    EXPECT_NEAR(v.x, c.velocityAfterOneStep.x, 1e-4f);
    EXPECT_NEAR(v.y, c.velocityAfterOneStep.y, 1e-4f);
    steps(1); // a force lasts one step, a change of velocity stays
    EXPECT_NEAR(rb->velocity().x, c.velocityAfterOneStep.x, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Physics, ForceModes,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, {10, 0, 0}, {0.1f, 0, 0}},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, {10, 0, 0}, {0.2f, 0, 0}},
                                           ForceCase{"Impulse", ForceMode::Impulse, {10, 4, 0}, {5.0f, 2.0f, 0}},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, {10, 0, 0}, {10.0f, 0, 0}}),
                         [](const ::testing::TestParamInfo<ForceCase>& i) { return std::string(i.param.name); });

TEST_F(RigidbodyTest, FreezesGravityAndTorque) {
    GameObject* a = box("Frozen", {0, 10, 0}, {1, 1, 1});
    Rigidbody* frozen = body(a);
    frozen->freezePositionY = true;
    frozen->freezeRotation(true);
    GameObject* b = box("Floating", {5, 10, 0}, {1, 1, 1});
    Rigidbody* floating = body(b);
    floating->useGravity = false;
    floating->angularDrag = 0;
    steps(1);
    frozen->addTorque({0, 50, 0}, ForceMode::Impulse);
    frozen->addForce({3, 0, 0}, ForceMode::VelocityChange);
    floating->addTorque({0, 5, 0}, ForceMode::VelocityChange);
    steps(25);
    EXPECT_FLOAT_EQ(a->transform().position().y, 10.0f);
    EXPECT_NEAR(a->transform().position().x, 1.5f, 0.05f); // x stays free
    EXPECT_GT(a->transform().rotation().w, 0.99999f);
    EXPECT_FLOAT_EQ(b->transform().position().y, 10.0f);
    EXPECT_NEAR(floating->angularVelocity().y, 5.0f, 0.1f);
    // Freezes can be lifted at run time.
    frozen->freezePositionY = false;
    steps(20);
    EXPECT_LT(a->transform().position().y, 9.5f);
}

TEST_F(RigidbodyTest, MovingADynamicBodyByItsTransformTeleportsIt) {
    ground();
    GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    body(crate);
    steps(5);
    crate->transform().setPosition({8, 3, 2});
    steps(1);
    EXPECT_NEAR(crate->transform().position().x, 8.0f, 1e-4f);
    EXPECT_NEAR(crate->transform().position().y, 3.0f, 0.02f);
}

TEST_F(RigidbodyTest, DragSlowsABody) {
    GameObject* o = box("Puck", {0, 10, 0}, {1, 1, 1});
    Rigidbody* rb = body(o);
    rb->useGravity = false;
    rb->drag = 1.0f;
    rb->setVelocity({10, 0, 0});
    steps(50); // one second
    EXPECT_NEAR(rb->velocity().x, 10.0f / std::pow(1.02f, 50.0f), 0.1f);
}

// The same scene run twice gives the same poses, bit for bit.
std::vector<float> runPile() {
    Time::reset();
    Engine engine;
    PhysicsWorld physics;
    engine.addSystem(&physics);
    Scene& scene = engine.loadSceneNow("pile");
    GameObject* g = scene.createObject("Ground");
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>()->size = {20, 1, 20};
    std::vector<GameObject*> crates;
    for (int i = 0; i < 30; ++i) {
        GameObject* o = scene.createObject("Crate");
        o->transform().setPosition({(i % 3) * 0.7f - 0.7f, 1.0f + i * 0.8f, (i % 5) * 0.3f - 0.6f});
        o->transform().setEulerAngles({i * 7.0f, i * 13.0f, 0});
        o->addComponent<BoxCollider>();
        o->addComponent<Rigidbody>();
        crates.push_back(o);
    }
    while (physics.stepCount() < 200) engine.frame(1.0 / 60.0);
    std::vector<float> poses;
    for (GameObject* o : crates) {
        glm::vec3 p = o->transform().position();
        glm::quat q = o->transform().rotation();
        poses.insert(poses.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    engine.removeSystem(&physics);
    return poses;
}

TEST(RigidbodyDeterminism, SameRunGivesIdenticalPoses) {
    std::vector<float> first = runPile();
    std::vector<float> second = runPile();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    float spread = 0;
    for (size_t i = 0; i < first.size(); i += 7) spread = std::max(spread, std::abs(first[i]));
    EXPECT_GT(spread, 0.5f); // the pile did topple: the test compares real motion
}

} // namespace
} // namespace iw::test

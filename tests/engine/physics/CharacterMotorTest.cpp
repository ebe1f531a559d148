/*
 * These tests move a CharacterMotor capsule through simple box scenes and check where it ends up.
 * Most let it settle on the ground, walk it at a fixed speed for a set time, then compare its
 * centre with a position worked out from the boxes, the radius, the half height and the skin
 * width. The walking tests go through simpleMove and engine frames, while the ceiling and door
 * tests call move directly.
 */
#include "tests/engine/physics/PhysicsFixture.h"

namespace iw::test {
namespace {

// A 2 m capsule of radius 0.5 whose object origin is its centre.
class CharacterMotorTest : public PhysicsTest {
protected:
    // The ground's surface is at y = 0, so a standing capsule has its centre at 1 plus the skin
    // width.
    CharacterMotorTest() { ground(); }
    CharacterMotor* hero(glm::vec3 pos) {
        GameObject* o = scene->createObject("Hero");
        o->transform().setPosition(pos);
        return o->addComponent<CharacterMotor>();
    }
    // Moves every frame at `speed` for `seconds`, with gravity.
    void walk(CharacterMotor* m, glm::vec3 speed, double seconds) {
        // Adding 0.5 rounds to the nearest frame count, so that 0.1 s gives 6 frames even if the
        // product falls just below 6.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            m->simpleMove(speed);
            engine.frame(1.0 / 60.0);
        }
    }
    glm::vec3 at(CharacterMotor* m) const { return m->transform().position(); }
};

TEST_F(CharacterMotorTest, FallsAndStandsOnTheGround) {
    CharacterMotor* m = hero({0, 3, 0});
    EXPECT_FALSE(m->isGrounded());
    walk(m, {0, 0, 0}, 1.5);
    EXPECT_TRUE(m->isGrounded());
    EXPECT_NEAR(at(m).y, 1.0f + m->skinWidth, 0.01f);
    EXPECT_GT(m->groundNormal().y, 0.999f);
    EXPECT_EQ(m->groundCollider()->gameObject().name(), "Ground");
    EXPECT_TRUE(m->collisionFlags() & CharacterMotor::Below);
}

TEST_F(CharacterMotorTest, SlidesAlongAWallInsteadOfStopping) {
    box("Wall", {0, 2, 3}, {20, 4, 1}); // face at z = 2.5
    CharacterMotor* m = hero({0, 1.02f, 0});
    // Lets the capsule drop the last bit from 1.02 and become grounded before the actual walk.
    walk(m, {0, 0, 0}, 0.1);
    // Diagonally into the wall: the along-wall part of the motion survives.
    walk(m, {3, 0, 3}, 2.0);
    glm::vec3 p = at(m);
    // The wall's face at 2.5 minus the radius 0.5 leaves the centre at 2, less the skin width.
    EXPECT_NEAR(p.z, 2.0f - m->skinWidth, 0.03f);
    // Unhindered sliding covers 3 m/s for 2 s, or 6 m; the wall reaches to x = 10, so the capsule
    // is still against it.
    EXPECT_GT(p.x, 5.5f);
    EXPECT_NEAR(p.y, 1.0f + m->skinWidth, 0.02f);
    EXPECT_TRUE(m->isGrounded());
}

struct LedgeCase {
    const char* name;
    float ledge; // height of the step in front
    bool climbs;
};

class Ledges : public CharacterMotorTest, public ::testing::WithParamInterface<LedgeCase> {};

TEST_P(Ledges, StepsUpOnlyWhatStepOffsetAllows) {
    const LedgeCase& c = GetParam();
    box("Step", {0, c.ledge / 2, 4}, {6, c.ledge, 4}); // front at z = 2
    CharacterMotor* m = hero({0, 1.02f, 0});
    walk(m, {0, 0, 0}, 0.1);
    // Four metres of walking, enough to stand at z = 4 in the middle of the step if it can be
    // climbed.
    walk(m, {0, 0, 2}, 2.0);
    glm::vec3 p = at(m);
    if (c.climbs) {
        EXPECT_GT(p.z, 3.0f);
        EXPECT_NEAR(p.y, c.ledge + 1.0f + m->skinWidth, 0.02f);
        EXPECT_TRUE(m->isGrounded());
    } else {
        // Stopped by the step's front at z = 2, one radius before it.
        EXPECT_NEAR(p.z, 1.5f - m->skinWidth, 0.03f);
        EXPECT_NEAR(p.y, 1.0f + m->skinWidth, 0.02f);
    }
}

// The heights lie on both sides of the motor's default step limit. The names become part of the
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Physics, Ledges,
                         ::testing::Values(LedgeCase{"Kerb", 0.15f, true}, LedgeCase{"Stair", 0.28f, true},
                                           LedgeCase{"KneeHigh", 0.5f, false}),
                         [](const ::testing::TestParamInfo<LedgeCase>& i) { return std::string(i.param.name); });

TEST_F(CharacterMotorTest, WalksUpGentleSlopesAndNotUpSteepOnes) {
    for (float angle : {20.0f, 60.0f}) {
        // The two ramps stand 40 m apart because both remain in the same scene.
        GameObject* ramp = box("Ramp", {angle < 45 ? -20.0f : 20.0f, 0, 6}, {4, 0.2f, 20}); // comes out of the ground at z = 5.7
        ramp->transform().setEulerAngles({-angle, 0, 0}); // rises towards +Z
        CharacterMotor* m = hero({ramp->transform().position().x, 1.02f, 0});
        walk(m, {0, 0, 0}, 0.1);
        walk(m, {0, 0, 3}, 3.0);
        if (angle < 45) {
            // Surface under the axis at z = 9, then the hemisphere resting on the incline.
            float cosine = std::cos(glm::radians(angle));
            // The ramp's centre is at z = 6, so z = 9 is 3 m further on. At 20 degrees that is
            // 1.09 up, plus 0.11 for half the thickness measured vertically: about 1.20.
            float surface = 3.0f * std::tan(glm::radians(angle)) + 0.1f / cosine;
            // The lower sphere's centre is 0.5 / cosine, about 0.53, above the surface and the
            // capsule's centre 0.5 higher, giving about 2.23 plus the skin width.
            EXPECT_NEAR(at(m).y, surface + 0.5f / cosine + 0.5f + m->skinWidth, 0.02f) << angle;
            EXPECT_TRUE(m->isGrounded()) << angle;
        } else {
            EXPECT_LT(at(m).y, 1.6f) << angle;
        }
    }
}

TEST_F(CharacterMotorTest, HeadHitsTheCeiling) {
    box("Ceiling", {0, 3.0f, 0}, {6, 0.2f, 6}); // underside at 2.9
    CharacterMotor* m = hero({0, 1.02f, 0});
    walk(m, {0, 0, 0}, 0.1);
    // move takes a distance, not a speed, and its flags describe this one move. The request would
    // lift the centre to about 2.5, but the head meets the ceiling at 1.9.
    uint8_t flags = m->move({0, 1.5f, 0});
    EXPECT_TRUE(flags & CharacterMotor::Above);
    EXPECT_NEAR(at(m).y, 1.9f - m->skinWidth, 0.02f);
}

TEST_F(CharacterMotorTest, EntersTriggersAndPushesOutOfWhatMovesIntoIt) {
    GameObject* zone = box("Zone", {0, 1, 5}, {2, 2, 2}, true);
    auto* log = zone->addComponent<ContactLog>();
    CharacterMotor* m = hero({0, 1.02f, 0});
    walk(m, {0, 0, 3}, 2.0);
    walk(m, {0, 0, 0}, 0.1);
    EXPECT_EQ(log->folded().front(), "enter Hero");
    // A door slides into the capsule: the next move steps out of it.
    GameObject* door = box("Door", {-0.9f, 1, at(m).z}, {1, 2, 2});
    body(door, true);
    // Even a move of zero length resolves the overlap, and pushes the centre to about x = 0.1.
    m->move({0, 0, 0});
    EXPECT_GT(at(m).x, 0.0f);
    EXPECT_NEAR(at(m).x, -0.4f + 0.5f, 0.02f);
}

} // namespace
} // namespace iw::test

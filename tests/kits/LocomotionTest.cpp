/*
 * Plays the demo robot through walking, falling, climbing steps, flight, carrying, combat and
 * camera work on a simulated ground. HeroTest loads the robot from the demo scene and counts the
 * controller's events. A test then sets the input axes or calls the controller, lets simulated
 * time pass with frames() or seconds(), and compares position, controller state, animator state
 * and event counts. Requests such as StartFlying take effect over the following frames, so the
 * waits between a call and its checks are part of what is tested. The camera tests compare its
 * distance with a separate five-ray calculation kept here.
 */
#include "kits/locomotion/HeroCamera.h"
#include "kits/locomotion/HeroCtrl.h"

#include "engine/anim/Animator.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace iw::test {
namespace {

using kits::BaseState;
using kits::HeroCamera;
using kits::HeroCtrl;

// The demo's robot (model, clips, animator sets, motor, camera) on a wide flat ground, with
// the game's hooks recorded instead of bound to the demo's sound.
class HeroTest : public PhysicsTest {
protected:
    HeroTest() {
        Assets::setRoot(IRONWING_ASSET_DIR);
        box("Ground", {0, -0.5f, 0}, {400, 1, 400});
        // The last two arguments make the parser throw on bad JSON and accept comments in the
        // scene file.
        json demo = json::parse(Assets::readText("scenes/robot_demo.json"), nullptr, true, true);
        json robotData;
        for (const json& o : demo["objects"])
            if (o.value("name", "") == "Robot") robotData = o;
        // The demo's own take-off binding is removed from the copied data before loading, so that
        // only the listener added below answers the event.
        for (json& c : robotData["components"])
            if (c["type"] == "HeroCtrl") c.erase("onTakeOff");
        // The robot is wrapped in a scene of its own, so nothing else from the demo is loaded.
        // front() relies on the Robot entry having been found above.
        robot = SceneLoader::loadText(*scene, json{{"objects", {robotData}}}.dump(), "robot").front();
        hero = robot->getComponent<HeroCtrl>();
        anim = robot->getComponent<Animator>();
        cam = robot->getComponentInChildren<HeroCamera>();
        hero->onFlyParticles.addListener(this, [this](const json& v) { particles.push_back(v.get<bool>()); });
        hero->onTakeOff.addListener(this, [this](const json&) { ++takeOffs; });
        hero->onPersonHeld.addListener(this, [this](const json&) { ++held; });
        hero->onLanding.addListener(this, [this](const json&) { ++landings; });
        // This event belongs to the class and not to one hero, so it outlives the fixture. The
        // destructor must unsubscribe, or a later test's report would call into a destroyed
        // object.
        HeroCtrl::RobotFlyingStopped.subscribe(this, [this] { ++reports; });
        // Gives the robot time to settle on the ground before a test records its starting point.
        frames(10);
    }
    ~HeroTest() override { HeroCtrl::RobotFlyingStopped.unsubscribe(this); }

    glm::vec3 at() const { return robot->transform().position(); }
    void stick(float h, float v) {
        Input::setAxis("Horizontal", h);
        Input::setAxis("Vertical", v);
    }
    // Leaves the robot airborne with the take-off finished. By then one report and one take-off
    // have been counted, so tests that use this compare with earlier counts or expect those as
    // well.
    void fly() {
        hero->StartFlying();
        seconds(1.5);
    }

    GameObject* robot = nullptr;
    HeroCtrl* hero = nullptr;
    Animator* anim = nullptr;
    HeroCamera* cam = nullptr;
    std::vector<bool> particles;
    int takeOffs = 0, held = 0, landings = 0, reports = 0;
};

struct StickCase {
    // The name becomes part of the gtest test name, so it must be unique and hold nothing but
    // letters, digits and underscores. The yaw is in degrees, and expected is a unit vector in
    // world space: yaw 0 looks along +z and yaw 90 along +x.
    const char* name;
    float cameraYaw;
    glm::vec2 stick;
    glm::vec3 expected;
    float shoulder = 0.0f; // over the shoulder the view turns in; the walk must not
};

class MovesRelativeToTheCamera : public HeroTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(MovesRelativeToTheCamera, AndTurnsTowardWhereItGoes) {
    const StickCase& c = GetParam();
    cam->angleX = c.cameraYaw;
    cam->shoulderOffset = c.shoulder;
    cam->convergeDistance = 20.0f;
    // Lets the camera take up the new yaw before the stick is pushed, since the walking direction
    // is derived from it.
    frames(2);
    const glm::vec3 start = at();
    stick(c.stick.x, c.stick.y);
    seconds(1.0);
    const glm::vec3 moved = at() - start;
    EXPECT_GT(glm::length(moved), 4.0f);
    // 0.9998 allows about 1.1 degrees of error. A shoulder offset of 3 converging at 20 turns the
    // view by about 8.5 degrees, whose cosine is 0.989, so walking along the turned view would
    // fail here.
    EXPECT_GT(glm::dot(glm::normalize(moved), c.expected), 0.9998f);
    // Facing gets a looser limit than travel, about 11 degrees.
    EXPECT_GT(glm::dot(robot->transform().forward(), c.expected), 0.98f);
    EXPECT_NEAR(at().y, start.y, 0.05f);
    EXPECT_TRUE(hero->isGrounded());
    EXPECT_EQ(anim->currentState(), "run");
}

INSTANTIATE_TEST_SUITE_P(
    Locomotion, MovesRelativeToTheCamera,
    ::testing::Values(StickCase{"UpWithCameraNorth", 0, {0, 1}, {0, 0, 1}}, StickCase{"UpWithCameraEast", 90, {0, 1}, {1, 0, 0}},
                      StickCase{"RightWithCameraEast", 90, {1, 0}, {0, 0, -1}},
                      StickCase{"LeftWithCameraSouth", 180, {-1, 0}, {1, 0, 0}},
                      StickCase{"DiagonalWithCameraWest", -90, {0.7071f, 0.7071f}, {-0.7071f, 0, 0.7071f}},
                      StickCase{"UpWithCameraEastOverTheShoulder", 90, {0, 1}, {1, 0, 0}, 3.0f},
                      StickCase{"RightWithCameraSouthOverTheShoulder", 180, {1, 0}, {-1, 0, 0}, 3.0f}),
    [](const ::testing::TestParamInfo<StickCase>& i) { return std::string(i.param.name); });

TEST_F(HeroTest, PartStickWalksAndFullStickRuns) {
    stick(0, 0.3f);
    seconds(0.5);
    EXPECT_EQ(anim->currentState(), "walk");
    // The walking speed is sampled before the stick goes to full, as velocity() reports the
    // present motion. A stick at 0.3 must stay below walkSpeed, while full stick must reach
    // runSpeed itself.
    const float walk = glm::length(hero->velocity());
    stick(0, 1);
    seconds(0.5);
    EXPECT_EQ(anim->currentState(), "run");
    EXPECT_NEAR(glm::length(hero->velocity()), hero->runSpeed, 0.01f);
    EXPECT_LT(walk, hero->walkSpeed);
    stick(0, 0);
    seconds(0.5);
    EXPECT_EQ(anim->currentState(), "idle");
    EXPECT_LT(glm::length(hero->velocity()), 0.01f);
}

struct DropCase {
    const char* name;
    float height;
    bool hardLanding;
};

class Falls : public HeroTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(Falls, UntilTheGroundCheckFindsGround) {
    const DropCase& c = GetParam();
    // The teleport puts the robot in the air without any jump, so it is the ground check that has
    // to notice the missing floor and set Airborne.
    hero->teleport({0, c.height, 0});
    frames(20);
    EXPECT_FALSE(hero->isGrounded());
    EXPECT_TRUE(anim->getBool("Airborne"));
    EXPECT_EQ(anim->currentState(), "fall");
    seconds(2.0);
    EXPECT_TRUE(hero->isGrounded());
    EXPECT_NEAR(at().y, 0.0f, 0.05f);
    // The drop from 3 ends without a landing event and the one from 12 raises exactly one. Both
    // must be back in idle a second later.
    EXPECT_EQ(landings, c.hardLanding ? 1 : 0); // the landing clip's impact moment
    seconds(1.0);
    EXPECT_EQ(anim->currentState(), "idle");
}

INSTANTIATE_TEST_SUITE_P(Locomotion, Falls,
                         ::testing::Values(DropCase{"OffAWall", 3, false}, DropCase{"OffARoof", 12, true}),
                         [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

struct StepCase {
    const char* name;
    float height;
    bool climbs;
};

class Steps : public HeroTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Steps, UpWhatTheMotorAllowsAndNoHigher) {
    const StepCase& c = GetParam();
    // Half the height is used as the centre, so the box stands on the ground and its top is at the
    // step height. It reaches from z = 4 to z = 10, long enough for the robot still to be on it at
    // the end.
    box("Step", {0, c.height / 2, 7}, {10, c.height, 6}); // front face at z = 4
    stick(0, 0.5f);
    seconds(2.5);
    if (c.climbs) {
        EXPECT_GT(at().z, 5.0f);
        EXPECT_NEAR(at().y, c.height, 0.05f);
    } else {
        // The position is the robot's origin, so it has to stay more than 0.85 short of the face
        // to show that the body was stopped in front of the wall.
        EXPECT_LT(at().z, 4.0f - 0.85f);
        EXPECT_NEAR(at().y, 0.0f, 0.05f);
    }
    EXPECT_TRUE(hero->isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Locomotion, Steps,
                         ::testing::Values(StepCase{"Kerb", 0.3f, true}, StepCase{"Stair", 0.4f, true},
                                           StepCase{"Wall", 1.2f, false}),
                         [](const ::testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

// Put away in the air (turned into a vehicle) and brought back: it stands, and the next fly
// press takes off again.
TEST_F(HeroTest, PutAwayWhileFlyingItComesBackOnItsFeetAndTheNextPressFlies) {
    hero->StartFlying();
    seconds(0.5);
    ASSERT_TRUE(hero->PlayerState());
    // Deactivating the object in mid-flight must also drop the pending fly input. If doFly
    // survived, the robot could take off by itself on return, or the next press might bring no
    // change to react to.
    hero->gameObject().setActive(false);
    frames(2);
    hero->gameObject().setActive(true);
    frames(1);
    EXPECT_FALSE(hero->PlayerState());
    EXPECT_FALSE(hero->doFly);
    hero->StartFlying();
    frames(2);
    EXPECT_TRUE(hero->PlayerState());
}

TEST_F(HeroTest, StartFlyingPulsesTheFlyInputAndReportsOnceTheKitFlies) {
    const float ground = at().y;
    hero->StartFlying();
    // Both entries arrive inside the call, before any frame has run: the request sends one and the
    // start of the pulse the other.
    EXPECT_EQ(particles, (std::vector<bool>{true, true}));
    EXPECT_TRUE(hero->doFly);
    EXPECT_EQ(cam->minAngleY, -50);
    EXPECT_EQ(cam->maxAngleY, 60);
    // One frame is enough to enter flight, but the report must wait until later in the pulse. That
    // is why reports is still 0 here and 1 after another tenth of a second.
    frames(1);
    EXPECT_EQ(hero->baseState, BaseState::Fly);
    EXPECT_TRUE(hero->PlayerState());
    EXPECT_TRUE(hero->isFlying); // the gate that keeps the held pulse from landing it again
    EXPECT_EQ(takeOffs, 1);
    EXPECT_EQ(anim->activeSetName(), "fly");
    EXPECT_EQ(reports, 0);
    seconds(0.1);
    EXPECT_EQ(reports, 1);
    // The pulse is over, so input and gate are both released, while baseState keeps the robot
    // flying without them.
    EXPECT_FALSE(hero->doFly);
    EXPECT_FALSE(hero->isFlying);
    EXPECT_EQ(hero->baseState, BaseState::Fly);
    seconds(1.0);
    EXPECT_GT(at().y, ground + 3.5f);
    EXPECT_EQ(takeOffs, 1);

    // Asking again while flying only reports.
    hero->StartFlying();
    // This report comes at once, with no new pulse. A pulse here would act as a toggle and bring
    // the robot down.
    EXPECT_EQ(reports, 2);
    EXPECT_FALSE(hero->doFly);
    seconds(0.5);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(hero->baseState, BaseState::Fly);
}

TEST_F(HeroTest, StopFlyingDropsTheRobotToTheGroundAndReports) {
    fly();
    particles.clear();
    hero->StopFlying();
    // Equal limits leave the camera a single pitch, 5 degrees, while the robot comes down.
    EXPECT_EQ(cam->minAngleY, 5);
    EXPECT_EQ(cam->maxAngleY, 5);
    // The same doFly input that starts flight also ends it. isNotFlying marks this pulse as a
    // request to land.
    EXPECT_TRUE(hero->isNotFlying);
    EXPECT_TRUE(hero->doFly);
    frames(1);
    EXPECT_EQ(hero->baseState, BaseState::Base);
    EXPECT_EQ(anim->activeSetName(), "baseC");
    EXPECT_EQ(particles, (std::vector<bool>{false, false, false})); // request, pulse, leaving flight
    EXPECT_EQ(reports, 1);                                          // the take-off's
    seconds(0.1);
    EXPECT_EQ(reports, 2);
    // Waits well past the pulse. Since the input toggles, another pulse after touchdown would send
    // the robot up again and add a report.
    seconds(0.5);
    EXPECT_EQ(reports, 2); // no pulsing once down
    EXPECT_FALSE(hero->doFly);
    seconds(2.0);
    EXPECT_TRUE(hero->isGrounded());
    EXPECT_EQ(landings, 1);
    EXPECT_EQ(takeOffs, 1);
    EXPECT_EQ(hero->baseState, BaseState::Base);
}

TEST_F(HeroTest, DivingOntoTheGroundLandsByItselfAndReports) {
    fly();
    // The take-off inside fly() has already reported, so the landing is counted from here.
    const int before = reports;
    particles.clear();
    // A positive pitch looks down, so pushing forward flies the robot into the ground.
    cam->angleY = 60;
    stick(0, 1);
    seconds(3.0);
    EXPECT_EQ(hero->baseState, BaseState::Base);
    EXPECT_TRUE(hero->isGrounded());
    EXPECT_EQ(reports, before + 1);
    // One entry, against three after StopFlying: nobody asked for a landing and no pulse ran, so
    // just the one for leaving flight remains.
    EXPECT_EQ(particles, (std::vector<bool>{false}));
    EXPECT_EQ(landings, 1);
    EXPECT_EQ(anim->activeSetName(), "baseC");
}

TEST_F(HeroTest, FlightFollowsTheCameraAndKeepsHeightNearLevel) {
    fly();
    const glm::vec3 start = at();
    stick(0, 1);
    seconds(2.0);
    EXPECT_GT(at().z - start.z, 15.0f);
    // The small downward tilt of the resting camera must not turn into a slow descent; height may
    // drift by 5 cm at most over two seconds.
    EXPECT_NEAR(at().y, start.y, 0.05f); // the camera rests a few degrees above level
    cam->angleY = -40;                   // looking up climbs
    seconds(1.0);
    EXPECT_GT(at().y, start.y + 4.0f);
    EXPECT_EQ(anim->currentState(), "move");
}

TEST_F(HeroTest, PickUpOnTheGroundCarriesThePersonWithTheCarryingSets) {
    hero->PickUpPerson();
    EXPECT_TRUE(hero->isPersonInHand);
    EXPECT_TRUE(anim->getBool("PickUp"));
    frames(2);
    EXPECT_EQ(anim->currentState(), "pickup");
    // Long enough for the pickup clip to finish. The held event, the cleared PickUp flag and the
    // carrying animator set are all due by then.
    seconds(1.6);
    EXPECT_EQ(held, 1);
    EXPECT_FALSE(anim->getBool("PickUp"));
    EXPECT_EQ(anim->activeSetName(), "baseCWithPersonInHand");
    EXPECT_TRUE(robot->transform().find("Model/CarriedPerson")->gameObject().activeSelf());

    hero->PickUpPerson(); // already carrying: ignored
    EXPECT_TRUE(hero->isPersonInHand);
    EXPECT_FALSE(anim->getBool("PickUp"));

    // Carrying has a set for the ground and one for the air, so taking off and landing must switch
    // between those two and never fall back to the empty-handed ones.
    fly();
    EXPECT_EQ(anim->activeSetName(), "flyWithPersonInHand");
    hero->StopFlying();
    seconds(2.5);
    EXPECT_EQ(anim->activeSetName(), "baseCWithPersonInHand");

    hero->GotoNormalMode();
    EXPECT_FALSE(hero->isPersonInHand);
    EXPECT_EQ(anim->activeSetName(), "baseC");
}

TEST_F(HeroTest, PickUpWhileFlyingChangesNothing) {
    fly();
    hero->PickUpPerson();
    EXPECT_FALSE(hero->isPersonInHand);
    EXPECT_FALSE(anim->getBool("PickUp"));
    // The same wait that completes a pickup on the ground, so a pickup that was merely delayed
    // would show up as well.
    seconds(1.6);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(anim->activeSetName(), "fly");
}

TEST_F(HeroTest, CombatPulseTogglesTheStanceOnceAndStrafesFacingTheCamera) {
    hero->PulseCombat();
    frames(1);
    EXPECT_EQ(hero->baseState, BaseState::Combat);
    // Outlasts the pulse. If the input acted on every frame it is set, the stance would have
    // flipped back by now.
    seconds(0.5);
    EXPECT_FALSE(hero->doCombat);
    EXPECT_EQ(hero->baseState, BaseState::Combat); // one pulse, one toggle
    EXPECT_EQ(anim->currentState(), "combat");

    const glm::vec3 start = at();
    stick(1, 0);
    seconds(1.0);
    EXPECT_GT(at().x - start.x, 2.0f);
    // The robot moves along +x yet still faces +z, the way the camera looks. Outside combat it
    // would have turned toward its path.
    EXPECT_GT(glm::dot(robot->transform().forward(), glm::vec3(0, 0, 1)), 0.98f);
    EXPECT_EQ(anim->currentState(), "combatWalk");
    stick(0, 0);

    // Held set for a long time, the toggle still acts once.
    hero->doCombat = true;
    seconds(1.0);
    hero->doCombat = false;
    frames(1);
    // The long hold has toggled Combat back to Base, and letting go must not toggle it again.
    EXPECT_EQ(hero->baseState, BaseState::Base);
}

TEST_F(HeroTest, ZeroedInputsStopTheRobotUntilTheStickMovesAgain) {
    stick(0, 1);
    seconds(0.5);
    EXPECT_FLOAT_EQ(hero->v, 1.0f);
    // h and v are the hero's own copies of the stick. Zeroing them stops the robot while the input
    // axis stays at 1, and the unchanged axis must not be copied in again. A move to 0.8 is a
    // change, so it is picked up.
    hero->h = 0;
    hero->v = 0;
    seconds(0.5);
    const glm::vec3 stopped = at();
    seconds(0.5);
    EXPECT_LT(glm::length(at() - stopped), 0.01f);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1.0f);
    stick(0, 0.8f);
    seconds(0.5);
    EXPECT_GT(glm::length(at() - stopped), 1.0f);
}

// The steering side holds the robot behind a dialog: the stick held all along does nothing
// until the hold ends, and then moves it at once.
TEST_F(HeroTest, AHeldInputStandsTheRobotAndLettingGoTakesTheStickAsItIs) {
    stick(0, 1);
    seconds(0.5);
    kits::HeroInput hold;
    // While holdAxes is set, the hero reads its axes as zero although the stick stays at full.
    // setInput() is called once and the hold has to last through the second of frames that
    // follows.
    hold.holdAxes = true;
    hero->setInput(hold);
    frames(1);
    EXPECT_FLOAT_EQ(hero->v, 0.0f);
    seconds(0.5);
    const glm::vec3 stopped = at();
    seconds(0.5);
    EXPECT_LT(glm::length(at() - stopped), 0.01f);
    // A default input ends the hold. Unlike the zeroed axes in the test above, the stick takes
    // effect again without having to move first.
    hero->setInput(kits::HeroInput{});
    seconds(0.5);
    EXPECT_FLOAT_EQ(hero->v, 1.0f);
    EXPECT_GT(glm::length(at() - stopped), 1.0f);
}

TEST_F(HeroTest, CameraKeepsItsDistanceInTheOpenAndPullsInBeforeAWall) {
    EXPECT_NEAR(cam->currentDistance(), cam->distance, 1e-3f); // its own robot never blocks it
    EXPECT_NEAR(glm::length(cam->transform().position() - cam->pivot()), cam->distance, 1e-3f);

    GameObject* wall = box("Wall", {0, 4, -6}, {20, 8, 1}); // face at z = -5.5
    // Pulling in has to be complete after a single frame, or the camera would be seen inside the
    // wall. Moving out again, further down, is allowed to take time.
    frames(1);
    EXPECT_LT(cam->currentDistance(), 5.5f);
    EXPECT_GT(cam->transform().position().z, -5.5f);

    wall->setActive(false);
    frames(2);
    EXPECT_LT(cam->currentDistance(), cam->distance); // backs out gently
    seconds(2.0);
    EXPECT_NEAR(cam->currentDistance(), cam->distance, 1e-3f);
}

// What the camera keeps clear, found as it always was: five parallel rays, the nearest hit
// that is not the robot, less the radius.
float fiveRayClearance(const HeroCamera& cam, const GameObject& self) {
    const glm::vec3 p = cam.pivot();
    // The direction comes from the orbit angles and not from the camera's present position, so a
    // camera already pulled in by a wall does not affect the answer.
    const glm::vec3 wanted = -(cam.orbitRotation() * glm::vec3(0, 0, 1)) * cam.distance;
    const float reach = glm::length(wanted);
    const glm::vec3 back = wanted / reach;
    // The cross product with world up needs a line that is not vertical, as it would otherwise be
    // zero and could not be normalised.
    const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), back));
    const glm::vec3 up = glm::normalize(glm::cross(back, side));
    float best = reach;
    for (const glm::vec3& o : {glm::vec3(0.0f), side, -side, up, -up})
        for (const RaycastHit& hit : Physics::raycastAll(p + o * cam.collisionRadius, back, reach + cam.collisionRadius, cam.collisionLayers)) {
            // Parts of the hero's own body are skipped. The first other hit ends the loop for this
            // ray, which relies on the hits coming nearest first.
            if (hit.collider->transform().isChildOf(self.transform())) continue;
            // The rays run one radius further than the camera wants to go, so a surface exactly at
            // their end leaves the full reach. With a radius of 0.25, for example, a hit at 6
            // leaves 5.75.
            best = std::min(best, hit.distance - cam.collisionRadius);
            break;
        }
    // The camera never comes closer than minDistance, unless the wanted distance is shorter still,
    // in which case that is the floor.
    return std::max(best, std::min(cam.minDistance, reach));
}

// Takes the five rays' clearance in the same pass, right after the camera placed itself
// (late updates run in creation order), before the frame's destroys.
class ClearanceProbe : public Component {
public:
    // Both pointers must be set before the next frame, because lateUpdate() dereferences them
    // unchecked.
    HeroCamera* cam = nullptr;
    GameObject* self = nullptr;
    float clearance = -1.0f;
    void lateUpdate() override { clearance = fiveRayClearance(*cam, *self); }
};

// The camera swings round and up and down among walls, thin poles it grazes, a ball, a box
// crossing its line, a trigger and an ignored layer (neither of which may pull it in): every
// frame it keeps exactly the distance the five rays give.
TEST_F(HeroTest, CameraDistanceAlongASweepIsWhatTheFiveRaysGive) {
    cam->returnSpeed = 1e9f; // no easing out: the distance is the clearance of this frame
    // The sweep below swings the pitch by 40 degrees around 15, from -25 to 55. These limits
    // contain that range, so they never alter the angles the test sets.
    cam->SetPitchLimits(-30, 60);
    box("Wall", {0, 4, -7}, {6, 8, 1});
    box("Block", {-6, 2, 3}, {2, 4, 2});
    // The poles stand on a circle of radius 7, each 1.1 radians after the last, which spreads the
    // six of them nearly all the way round. At 0.1 wide they can touch some of the rays and miss
    // the others.
    for (int i = 0; i < 6; ++i) box("Pole" + std::to_string(i), {7.0f * std::cos(i * 1.1f), 5, 7.0f * std::sin(i * 1.1f)}, {0.1f, 10, 0.1f});
    GameObject* ball = scene->createObject("Ball");
    ball->transform().setPosition({4, 4.5f, 4});
    ball->addComponent<SphereCollider>()->radius = 0.6f;
    box("Zone", {3, 4, -3}, {2, 2, 2}, true);
    box("Ignored", {-3, 4, -3}, {2, 2, 2})->setLayer(Physics::kIgnoreRaycastLayer);
    GameObject* mover = box("Mover", {0, 4, 5}, {1, 1, 1});
    body(mover, true);
    auto* probe = scene->createObject("Probe")->addComponent<ClearanceProbe>();
    probe->cam = cam;
    probe->self = robot;
    frames(2);

    int pulledIn = 0, open = 0;
    for (int i = 0; i < 600; ++i) {
        // 600 steps of 0.9 degrees make one and a half turns, so the pitch and the mover differ
        // when the same yaw comes round again.
        cam->angleX = i * 0.9f;
        cam->angleY = 15.0f + 40.0f * std::sin(i * 0.031f);
        mover->transform().setPosition({-6.0f + 0.02f * i, 4.0f + std::sin(i * 0.1f), 5});
        frames(1);
        const float expected = probe->clearance;
        // The comparison is exact on purpose: the camera must arrive at the very same float as the
        // rays, not just at a close one.
        ASSERT_EQ(cam->currentDistance(), expected) << "frame " << i << ", yaw " << cam->angleX << ", pitch " << cam->angleY;
        (expected < cam->distance ? pulledIn : open)++;
    }
    // Makes sure that the sweep met both cases often enough. With nothing in the way, or with the
    // line blocked throughout, the equality above would prove little.
    EXPECT_GT(pulledIn, 60);
    EXPECT_GT(open, 60);
}

// A camera that stands still keeps its answer only while nothing near its line changes: each
// change must show in the frames after it, exactly as the rays find it.
TEST_F(HeroTest, AStillCameraSeesEveryChangeNearItsLine) {
    cam->returnSpeed = 1e9f;
    GameObject* wall = box("Wall", {0, 4, 40}, {6, 8, 1});
    // The half width is 0.1, so the near face starts 0.3 outside the camera's radius: close to the
    // line without touching it.
    GameObject* side = box("Side", {0.4f + cam->collisionRadius, 4, 0}, {0.2f, 0.2f, 0.2f});
    GameObject* crate = box("Crate", {0, 40, 0}, {1, 1, 1});
    auto* probe = scene->createObject("Probe")->addComponent<ClearanceProbe>();
    probe->cam = cam;
    probe->self = robot;
    frames(3);
    // Taken once, while the wall is still far off. The steps reuse this midpoint even after a wall
    // has pulled the camera in, as the angles of the orbit do not change.
    const glm::vec3 behind = cam->transform().position() - cam->pivot();
    const glm::vec3 mid = cam->pivot() + behind * 0.5f;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another and must keep their order: each starts from the scene the one
    // before left behind. Once the wall is destroyed, no later step may use its pointer.
    const std::vector<Step> steps{
        {"nothing near", [] {}},
        {"a wall put on the line", [&] { wall->transform().setPosition(mid); }},
        {"the wall turned", [&] { wall->transform().setEulerAngles({0, 0, 80}); }},
        {"the wall grown", [&] { wall->getComponent<BoxCollider>()->size = {6, 8, 3}; }},
        {"the wall off", [&] { wall->getComponent<BoxCollider>()->setEnabled(false); }},
        {"the wall on", [&] { wall->getComponent<BoxCollider>()->setEnabled(true); }},
        {"the wall deactivated", [&] { wall->setActive(false); }},
        {"the wall back", [&] { wall->setActive(true); }},
        {"the wall destroyed", [&] { scene->destroy(wall); }},
        {"a box beside the line moved in", [&] { side->transform().setPosition(mid + glm::vec3(0.1f, 0, 0)); }},
        {"a box at the line's edge", [&] { side->transform().setPosition(mid + glm::vec3(0.3f, 0.3f, 0)); }},
        {"a crate falls through", [&] { crate->transform().setPosition(mid + glm::vec3(0, 3, 0)); body(crate); }},
    };
    for (const Step& step : steps) {
        step.change();
        // Frames quicker than the physics steps: a change seen before the physics has placed it
        // must not leave a stale answer behind once it has.
        for (int i = 0; i < 40; ++i) {
            frames(1, 1.0 / 90.0);
            ASSERT_EQ(cam->currentDistance(), probe->clearance) << step.what << ", frame " << i;
        }
    }
}

TEST_F(HeroTest, OverTheShoulderTheCentreLineCrossesTheHerosLineAheadAndWallsStillPullIn) {
    cam->shoulderOffset = 3.0f;
    cam->convergeDistance = 20.0f;
    cam->snap();
    frames(1);
    const glm::vec3 p = cam->pivot();
    // Built from the orbit angles because the camera's own forward is turned inward by the
    // shoulder offset and would not give the hero's line.
    const glm::vec3 fwd = Transform::quatFromEuler({cam->angleY, cam->angleX, 0.0f}) * glm::vec3(0, 0, 1);
    const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), fwd));
    const glm::vec3 c = cam->transform().position();
    EXPECT_NEAR(glm::dot(c - p, right), 3.0f, 1e-3f) << "beside the orbit, to the right";
    // The view's centre passes the pivot's forward line 20 m ahead: the crosshair is clear of
    // the hero near it and on what the hero faces there.
    const glm::vec3 target = p + fwd * 20.0f;
    const glm::vec3 toTarget = glm::normalize(target - c);
    EXPECT_GT(glm::dot(cam->transform().forward(), toTarget), 0.9999f);
    // The point on the view's centre line nearest the pivot. The sideways gap shrinks from 3 at
    // the camera to 0 at 20 ahead, so level with the hero more than half of it should be left.
    const glm::vec3 nearHero = c + cam->transform().forward() * glm::dot(p - c, cam->transform().forward());
    EXPECT_GT(glm::distance(nearHero, p), 1.5f);

    box("Wall", {0, 4, -6}, {20, 8, 1});
    frames(1);
    EXPECT_GT(cam->transform().position().z, -5.5f);
}

TEST_F(HeroTest, TheFirstViewIsFromBehindTheBodysFacing) {
    for (float yaw : {90.0f, 200.0f, -45.0f}) {
        // Each yaw gets a new body and a new camera, since the check concerns the view a camera
        // chooses the first time it runs.
        GameObject* body = scene->createObject("Body");
        body->transform().setRotation(Transform::quatFromEuler({0.0f, yaw, 0.0f}));
        GameObject* camObject = scene->createObject("Cam");
        auto* c = camObject->addComponent<HeroCamera>();
        c->target = body;
        frames(1);
        glm::vec3 behind = -body->transform().forward();
        glm::vec3 offset = camObject->transform().position() - c->pivot();
        // Height is left out, because the camera also sits above the pivot and that would spoil
        // the comparison with a level direction.
        EXPECT_GT(glm::dot(glm::normalize(glm::vec3(offset.x, 0, offset.z)), behind), 0.99f) << yaw;
        scene->destroy(camObject);
        scene->destroy(body);
        frames(1);
    }
}

TEST_F(HeroTest, CameraEasesIntoNewPitchLimits) {
    cam->SetPitchLimits(-50, 60);
    Input::setAxis("Vertical_Touch", -1); // drag down: the camera rises
    seconds(1.0);
    // The drag has to end before the limits change, or it would go on pushing the pitch while the
    // easing is measured.
    Input::setAxis("Vertical_Touch", 0);
    EXPECT_FLOAT_EQ(cam->angleY, 60.0f);
    cam->SetPitchLimits(5, 5);
    frames(1);
    // After one frame the pitch lies strictly between the old value and the new limit, which shows
    // that it eases and does not jump. A second later it must be exactly 5.
    EXPECT_GT(cam->angleY, 5.0f);
    EXPECT_LT(cam->angleY, 60.0f);
    seconds(1.0);
    EXPECT_FLOAT_EQ(cam->angleY, 5.0f);
}

TEST(AnimCtrlField, ReadsSetNamesAndRejectsUnknownSlots) {
    kits::AnimCtrl sets;
    // Only the slot named in the JSON changes; baseC keeps its default. An unknown slot name and a
    // value that is not a string both throw, so a typing error in scene data is reported and not
    // ignored.
    FieldTraits<kits::AnimCtrl>::read(sets, json{{"fly", "jetpack"}}, nullptr);
    EXPECT_EQ(sets.fly, "jetpack");
    EXPECT_EQ(sets.baseC, "baseC");
    EXPECT_THROW(FieldTraits<kits::AnimCtrl>::read(sets, json{{"flying", "x"}}, nullptr), FieldError);
    EXPECT_THROW(FieldTraits<kits::AnimCtrl>::read(sets, json{{"fly", 3}}, nullptr), FieldError);
}

} // namespace
} // namespace iw::test

/*
 * Drives two bikes, a chase camera and a minimap through engine frames and checks the motion that
 * results. The ground bike and its camera run in a street with a physics world; the flying bike
 * and the minimap get scenes without one. A test sets public fields such as throttle, steer or
 * target, steps time at 60 frames a second, then reads back positions, angles and speeds. The
 * bikes and the map camera are assembled on inactive objects and switched on once their fields are
 * set.
 */
#include "kits/minimap/MiniMap.h"
#include "kits/motorbike/BikeFollowCamera.h"
#include "kits/motorbike/FlyingBikeController.h"
#include "kits/motorbike/MotorbikeController.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"

#include <cmath>
#include <gtest/gtest.h>

namespace iw::kits {
namespace {

// A flat street with one wall across it, 40 m ahead of the bike, in a physics world.
class Ride : public ::testing::Test {
protected:
    Ride() {
        // The clock is shared by the whole process, so it is set back here; time left over from an
        // earlier test would otherwise carry into this one.
        Time::reset();
        engine.setSceneBuilder([](Scene&, const std::string&) {});
        scene = &engine.loadSceneNow("street");
        engine.addSystem(&physics);
        GameObject* ground = scene->createObject("Ground");
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->size = {400, 1, 400};
        wall = scene->createObject("Wall");
        wall->transform().setPosition({0, 3, 40});
        wall->addComponent<BoxCollider>()->size = {60, 6, 2};

        bikeObject = scene->createObject("Bike");
        // Inactive until the motor and the controller are set up, so the bike does not go live
        // with input on and its frame and wheel unassigned.
        bikeObject->setActive(false);
        bikeObject->transform().setPosition({0, 0.1f, 0});
        auto* motor = bikeObject->addComponent<CharacterMotor>();
        motor->radius = 0.6f;
        motor->height = 2.0f;
        // With a height of 2 and its centre 1 m up, the motor reaches down to the object's origin,
        // so position().y is the height of its lower end.
        motor->center = {0, 1, 0};
        frame = scene->createObject("Frame", bikeObject);
        front = scene->createObject("Front", frame);
        bike = bikeObject->addComponent<MotorbikeController>();
        bike->useInput = false;
        bike->leanBody = frame;
        bike->frontWheel = front;
        bikeObject->setActive(true);
    }
    ~Ride() override {
        // Axis values outlive the fixture; a stick left pushed by one test would still be pushed
        // in the next.
        Input::setAxis("Horizontal", 0);
        Input::setAxis("Vertical", 0);
        // physics is declared after engine and so is destroyed before it; taking it out here keeps
        // the engine from holding a pointer to a dead system.
        engine.removeSystem(&physics);
    }
    // Adding 0.5 rounds to the nearest whole frame, so a product that lands just under 6 still
    // gives 6 steps, not 5.
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) engine.frame(1.0 / 60);
    }
    glm::vec3 position() const { return bikeObject->transform().position(); }

    Engine engine;
    PhysicsWorld physics;
    Scene* scene = nullptr;
    GameObject *wall, *bikeObject, *frame, *front;
    MotorbikeController* bike = nullptr;
};

TEST_F(Ride, ThrottleBuildsSpeedUpToTheTopAndReleasingCoastsDown) {
    // The run goes past z = 60, beyond the wall's near face at z = 39, so the wall has to be out
    // of the way.
    wall->setActive(false);
    bike->throttle = 1.0f;
    seconds(1.0);
    EXPECT_NEAR(bike->speed(), bike->acceleration, 0.5f);
    seconds(5.0);
    EXPECT_FLOAT_EQ(bike->speed(), bike->maxSpeed);
    EXPECT_GT(position().z, 60.0f);
    EXPECT_NEAR(position().x, 0.0f, 1e-3f) << "straight ahead without steering";
    EXPECT_NEAR(position().y, 0.0f, 0.1f) << "stays on the ground";
    EXPECT_TRUE(bike->grounded());

    bike->throttle = 0.0f;
    seconds(1.0);
    EXPECT_NEAR(bike->speed(), bike->maxSpeed - bike->coastDrag, 0.2f);
    // Negative throttle first takes off the remaining speed and then reverses, so after 3 s the
    // speed must lie between -reverseSpeed and 0.
    bike->throttle = -1.0f;
    seconds(3.0);
    EXPECT_LE(bike->speed(), 0.0f) << "braking comes to a stop, then backs up";
    EXPECT_GE(bike->speed(), -bike->reverseSpeed);
}

TEST_F(Ride, ReadsTheJoystickAxesWhenAskedTo) {
    wall->setActive(false);
    bike->useInput = true;
    Input::setAxis("Vertical", 1.0f);
    Input::setAxis("Horizontal", 0.5f);
    seconds(2.0);
    EXPECT_GT(bike->speed(), 10.0f);
    EXPECT_GT(position().x, 0.5f) << "a right steer bends the path to the right (+X)";
}

TEST_F(Ride, SteeringNeedsSpeedAndLeansTheFrameIntoTheTurn) {
    wall->setActive(false);
    // Steer stays at full to the end of the test, so the turn in the second half comes from the
    // added speed alone.
    bike->steer = 1.0f;
    seconds(1.0);
    EXPECT_NEAR(glm::distance(bikeObject->transform().forward(), glm::vec3(0, 0, 1)), 0.0f, 1e-4f)
        << "a standing bike does not turn";
    EXPECT_NEAR(bike->lean(), 0.0f, 1e-3f);

    bike->throttle = 1.0f;
    seconds(2.0);
    const glm::vec3 f = bikeObject->transform().forward();
    EXPECT_GT(f.x, 0.3f) << "turned right";
    EXPECT_LT(bike->lean(), -10.0f) << "leans right (negative roll)";
    // The transform may report a roll of 340 where lean() says -20; they differ by 360, whose
    // remainder is 0, so equal angles pass in either form.
    EXPECT_NEAR(std::remainder(frame->transform().localEulerAngles().z - bike->lean(), 360.0f), 0.0f, 0.1f);
}

TEST_F(Ride, WheelsTurnByTheDistanceCovered) {
    wall->setActive(false);
    bike->throttle = 1.0f;
    seconds(0.5);
    const float z0 = position().z;
    const float a0 = bike->wheelAngle();
    // Only 6 frames, to keep the wheel below one full turn: the fmod below drops whole turns, and
    // the distance would then come out too short.
    seconds(0.1);
    const float travelled = position().z - z0;
    // Adding 360 handles a wrap in between: from 350 to 10 the difference is -340, which becomes
    // 20 degrees.
    const float turned = std::fmod(bike->wheelAngle() - a0 + 360.0f, 360.0f);
    EXPECT_NEAR(glm::radians(turned) * bike->wheelRadius, travelled, 0.02f);
}

TEST_F(Ride, TheChaseCameraFollowsBehindAndLooksDownTheRoadAhead) {
    auto* cam = scene->createObject("BikeCam")->addComponent<BikeFollowCamera>();
    cam->target = bikeObject;
    // Has to equal the 14 in the expected point further down.
    cam->lookAhead = 14.0f;
    bike->throttle = 1.0f;
    seconds(2.0);
    const glm::vec3 bikeAt = position();
    const glm::vec3 eye = cam->transform().position();
    EXPECT_GT(bikeAt.z - eye.z, cam->distance) << "behind it, lagging a little at speed";
    EXPECT_LT(bikeAt.z - eye.z, cam->distance + 4.0f);
    // The view's centre is on the road ahead, and the bike below it, in the lower part of the frame.
    const glm::vec3 ahead = bikeAt + glm::vec3(0, cam->lookHeight, 14.0f);
    EXPECT_GT(glm::dot(cam->transform().forward(), glm::normalize(ahead - eye)), 0.999f);
    const glm::vec3 toBike = glm::normalize(bikeAt + glm::vec3(0, 1, 0) - eye);
    // A dot product of -0.06 with the up axis puts the bike at least about 3.4 degrees below the
    // centre of the view.
    EXPECT_LT(glm::dot(toBike, cam->transform().up()), -0.06f);
}

TEST_F(Ride, TheChaseCameraPullsInBeforeAWallBehindTheBike) {
    GameObject* behind = scene->createObject("Behind");
    behind->transform().setPosition({0, 3, -4.5f}); // its face at z = -4
    behind->addComponent<BoxCollider>()->size = {30, 6, 1};
    auto* cam = scene->createObject("BikeCam")->addComponent<BikeFollowCamera>();
    cam->target = bikeObject;
    seconds(0.5);
    // This proves something only while cam->distance is above 4; a shorter one would keep the
    // camera in front of the wall anyway.
    EXPECT_GT(cam->transform().position().z, -4.0f) << "on the rider's side of the wall";
    behind->setActive(false);
    seconds(2.0);
    EXPECT_NEAR(cam->transform().position().z, -cam->distance, 0.05f) << "back out in the open";
}

TEST_F(Ride, AWallStopsTheBikeAndTakesItsSpeed) {
    bike->throttle = 1.0f;
    seconds(6.0);
    // 40 is the wall's centre, 1 half its depth and 0.6 the motor's radius, so the bike's origin
    // can get as far as z = 38.4; 0.05 is tolerance.
    EXPECT_LT(position().z, 40.0f - 1.0f - 0.6f + 0.05f) << "never inside the wall";
    EXPECT_LT(std::abs(bike->speed()), 1.0f) << "pressed against the wall it has no speed left";
}

// The flying bike without physics: it flies ahead at the speed it is given.
class Flight : public ::testing::Test {
protected:
    Flight() {
        Time::reset();
        engine.setSceneBuilder([](Scene&, const std::string&) {});
        scene = &engine.loadSceneNow("sky");
        jet = scene->createObject("Jet");
        jet->setActive(false);
        jet->transform().setPosition({0, 20, 0});
        model = scene->createObject("Model", jet);
        flight = jet->addComponent<FlyingBikeController>();
        flight->useInput = false;
        // A hover motion would disturb the checks on exact height and on staying in place.
        flight->hoverAmplitude = 0.0f;
        flight->model = model;
        jet->setActive(true);
    }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) engine.frame(1.0 / 60);
    }

    Engine engine;
    Scene* scene = nullptr;
    GameObject *jet, *model;
    FlyingBikeController* flight = nullptr;
};

TEST_F(Flight, FliesAtTheGivenSpeedAndHoversAtZero) {
    struct Case {
        float speed;
        float after10s;
    };
    // The cases share one flight, so each starts from the speed before it: up to 20 and 150, down
    // to 5, then to rest. Zero has to stay last, because the check after the loop expects a bike
    // that has stopped.
    for (Case c : {Case{20.0f, 20.0f}, Case{150.0f, 150.0f}, Case{5.0f, 5.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.speed);
        flight->forwardSpeed = c.speed;
        seconds(10.0);
        // The tolerance is 5 percent of the speed but at least 0.05: 7.5 at 150, 0.25 at 5, and
        // 0.05 at 0, where a plain percentage would allow nothing.
        EXPECT_NEAR(flight->currentSpeed(), c.after10s, 0.05f * std::max(1.0f, c.speed));
    }
    const glm::vec3 before = jet->transform().position();
    seconds(1.0);
    EXPECT_NEAR(glm::distance(jet->transform().position(), before), 0.0f, 0.05f) << "hovers in place";
}

TEST_F(Flight, SteersBanksAndNeverSinksBelowItsFloor) {
    flight->forwardSpeed = 20.0f;
    flight->steer = -1.0f;
    seconds(1.0);
    EXPECT_LT(jet->transform().forward().x, -0.5f) << "turned left";
    EXPECT_GT(flight->bank(), 15.0f) << "banks left (positive roll)";
    EXPECT_NEAR(std::remainder(model->transform().localEulerAngles().z - flight->bank(), 360.0f), 0.0f, 0.1f);

    flight->steer = 0.0f;
    flight->climb = -1.0f;
    flight->minHeight = 12.0f;
    // Starting from about 20, the bike has to lose 8 m in these 5 s; a slower descent would not
    // reach the floor in time.
    seconds(5.0);
    EXPECT_NEAR(jet->transform().position().y, 12.0f, 1e-3f);
}

TEST(MiniMapTest, HangsAboveItsTargetAndShowsItsPictureInTheHud) {
    Time::reset();
    Engine engine;
    engine.setSceneBuilder([](Scene&, const std::string&) {});
    Scene& scene = engine.loadSceneNow("map");
    GameObject* robot = scene.createObject("Robot");
    robot->transform().setPosition({10, 0, 20});
    GameObject* bike = scene.createObject("Bike");
    bike->transform().setPosition({-30, 2, 5});
    bike->transform().setEulerAngles({0, 90, 0});
    auto* view = scene.createObject("MapView")->addComponent<ui::Image>();
    GameObject* cam = scene.createObject("MapCamera");
    cam->setActive(false);
    cam->addComponent<Camera>()->orthographic = true;
    auto* map = cam->addComponent<MiniMap>();
    map->target = robot;
    map->display = view;
    map->height = 100;
    cam->setActive(true);
    engine.frame(1.0 / 60);

    ASSERT_TRUE(view->sprite);
    EXPECT_EQ(view->sprite, cam->getComponent<Camera>()->target()->texture());
    // The map's height is added to the target's own: the robot at y = 0 gives 100, the bike at y =
    // 2 gives 102 further down.
    EXPECT_NEAR(glm::distance(cam->transform().position(), glm::vec3(10, 100, 20)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(cam->transform().forward(), glm::vec3(0, -1, 0)), 0.0f, 1e-4f) << "looks straight down";
    EXPECT_NEAR(glm::distance(cam->transform().up(), glm::vec3(0, 0, 1)), 0.0f, 1e-4f) << "north up";

    map->target = bike;
    // A single frame, so a camera that glided over to the new target would fail the next check.
    engine.frame(1.0 / 60);
    EXPECT_NEAR(glm::distance(cam->transform().position(), glm::vec3(-30, 102, 5)), 0.0f, 1e-4f) << "the new body at once";
    map->rotateWithTarget = true;
    engine.frame(1.0 / 60);
    // A yaw of 90 degrees turns +Z into +X, hence the expected up vector.
    EXPECT_NEAR(glm::distance(cam->transform().up(), glm::vec3(1, 0, 0)), 0.0f, 1e-4f) << "the bike's heading up";
}

} // namespace
} // namespace iw::kits

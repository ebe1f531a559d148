/*
 * Steps the fork-lift's mode script, its driver and the crate load zone through simulated frames
 * and checks where everything ends up. Two fixtures build small scenes in code, a bare lift and a
 * lift with a trigger zone and two crates; the third loads the level's own mission file over a
 * flat floor. Tests press buttons by calling the mode script or setting its press flags, put
 * throttle and steering on the input axes, run frames, then read transforms and flags. An axis
 * keeps its value until it is set again, so a test that wants the truck to stop has to put it back
 * to 0.
 */
#include "game/levels/CrateLoadZone.h"
#include "game/levels/ForkLiftDriver.h"
#include "game/levels/ForkLift_ModeScript.h"
#include "tests/game/GameTest.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>

namespace iw::game {
namespace {

constexpr double kFrame = 1.0 / 60;

// A lift with no driver component, so the fork can be tested without any driving; tests that drive
// add the driver themselves.
class ForkLift : public GamePhysicsTest {
protected:
    ForkLift() {
        scene = &engine.loadSceneNow("forklift");
        lift = scene->createObject("ForkLift");
        lift->addComponent<ClipPlayer>();
        animator = lift->addComponent<Animator>();
        // Starts as true, so that a false reading after a mode press comes from a write and not
        // from the parameter's default.
        animator->parameters = {{"PlayAnim", ParameterType::Bool, 1}};
        fork = scene->createObject("Fork", lift);
        // The x and z are not zero so that a test can tell a height-only move from one that
        // overwrites the whole position.
        fork->transform().setLocalPosition({0.5f, 1.63f, 1.2f});
        mainControls = scene->createObject("DriveControls");
        forkControls = scene->createObject("ForkControls");
        forkControls->setActive(false);
        mode = lift->addComponent<ForkLift_ModeScript>();
        mode->Forklift = fork;
        mode->mainControls = mainControls;
        mode->forkControls = forkControls;
        // The script's references are all set by now; this frame lets it start with them before a
        // test presses anything.
        frames(1);
    }

    // Local to the lift, so the value is the fork's travel on its mast and does not change when
    // the lift itself moves.
    float height() const { return fork->transform().localPosition().y; }

    GameObject* lift = nullptr;
    GameObject* fork = nullptr;
    GameObject* mainControls = nullptr;
    GameObject* forkControls = nullptr;
    Animator* animator = nullptr;
    ForkLift_ModeScript* mode = nullptr;
};

// Three presses give fork, drive, fork: the second shows the way back and the third that the
// toggle still works after a full round. Exactly one control set is shown after each press.
TEST_F(ForkLift, TheModeButtonSwapsTheControlSetsAndTwicePressedReturnsToDriving) {
    struct Step {
        bool forkMode, mainShown, forkShown;
    };
    for (const Step& s : {Step{true, false, true}, Step{false, true, false}, Step{true, false, true}}) {
        mode->FL_Mode();
        EXPECT_EQ(mode->FL_Mode_Check, s.forkMode);
        EXPECT_EQ(mainControls->activeSelf(), s.mainShown);
        EXPECT_EQ(forkControls->activeSelf(), s.forkShown);
        EXPECT_FALSE(animator->getBool("PlayAnim"));
    }
}

// From 1.63 in steps of 0.01, 119 steps end near 2.82. The count may be off by one because the
// rounding of repeated float additions decides whether the last step is still needed. The frames
// left over from the 200 show that the fork then stays put while the button is held.
TEST_F(ForkLift, HoldingUpRaisesAStepAFrameAndStopsAtTheFirstHeightAtOrAboveTheTop) {
    mode->FL_Up_1();
    float previous = height();
    int steps = 0;
    for (int i = 0; i < 200; ++i) {
        frames(1);
        // An exact comparison is right here: a frame without a step leaves the stored height
        // untouched, so any difference is a step.
        if (height() != previous) {
            ++steps;
            EXPECT_LT(previous, ForkLift_ModeScript::kTop) << "raised from the top at frame " << i;
            EXPECT_NEAR(height() - previous, 0.01f, 1e-5f);
        }
        previous = height();
    }
    // A step may start only from below the top, so the fork can overshoot by less than one step:
    // the resting height lies in the range from kTop up to, but not including, kTop + 0.01.
    EXPECT_GE(height(), ForkLift_ModeScript::kTop);
    EXPECT_LT(height(), ForkLift_ModeScript::kTop + 0.01f);
    EXPECT_NEAR(steps, 119, 1);
    // Only the height moves.
    EXPECT_EQ(fork->transform().localPosition().x, 0.5f);
    EXPECT_EQ(fork->transform().localPosition().z, 1.2f);

    // After the release the height has to be exactly the last one seen, without a late step.
    mode->FL_Up_2();
    frames(5);
    EXPECT_EQ(height(), previous);
}

// The mirror of the raising test. 200 frames allow 2 m of travel from 2.0, and the fork has to
// rest less than one step under kBottom.
TEST_F(ForkLift, HoldingDownLowersToTheFirstHeightAtOrBelowTheBottom) {
    fork->transform().setLocalPosition({0.5f, 2.0f, 1.2f});
    mode->FL_Down_1();
    frames(200);
    EXPECT_LE(height(), ForkLift_ModeScript::kBottom);
    EXPECT_GT(height(), ForkLift_ModeScript::kBottom - 0.01f);
    mode->FL_Down_2();
    EXPECT_FALSE(mode->FL_Down_press);
}

// The step is per frame: slow frames or a slowed game move the fork just as far per frame.
TEST_F(ForkLift, TheStepIsPerFrameAndBothButtonsApplyBothSteps) {
    // One row of the step test; after10 is the height expected after ten frames from 1.63.
    struct Case {
        const char* name;
        bool up, down;
        double frameTime;
        float timeScale;
        float after10;
    };
    // Ten steps of 0.01 give 1.73 at every pace. A step scaled by time would give about 1.93 at 20
    // fps and 1.66 at a scale of 0.3. With both buttons held, the +0.01 and -0.01 cancel in each
    // frame and the fork stays at 1.63.
    for (const Case& c : {Case{"up, 60 fps", true, false, kFrame, 1, 1.73f}, Case{"up, 20 fps", true, false, 0.05, 1, 1.73f},
                          Case{"up, slowed", true, false, kFrame, 0.3f, 1.73f}, Case{"both held", true, true, kFrame, 1, 1.63f}}) {
        // All rows share one fork, so each has to begin again from the start height.
        fork->transform().setLocalPosition({0.5f, 1.63f, 1.2f});
        // The time scale is global. The last row uses 1, so the loop ends with the game at normal
        // speed.
        Time::setTimeScale(c.timeScale);
        // Writing both flags replaces whatever the row before left held, which a single button
        // call would not do.
        mode->FL_Up_press = c.up;
        mode->FL_Down_press = c.down;
        frames(10, c.frameTime);
        EXPECT_NEAR(height(), c.after10, 1e-4f) << c.name;
    }
}

// --- driving ---------------------------------------------------------------------------------

TEST_F(ForkLift, TheDriverClimbsInAndTheThrottleAndSteeringMoveTheTruck) {
    GameObject* robot = scene->createObject("Robot");
    GameObject* hudControls = scene->createObject("RobotControls");
    auto* driver = lift->addComponent<ForkLiftDriver>();
    driver->driver = robot;
    driver->hiddenWhileDriving = {hudControls};
    frames(1);
    EXPECT_FALSE(robot->activeSelf());
    EXPECT_FALSE(hudControls->activeSelf());
    hudControls->setActive(true); // a dialog closing brings the HUD back
    frames(1);
    // The HUD controls were switched on again after the driver had hidden them, so hiding once on
    // entry would not be enough; it has to be repeated while driving.
    EXPECT_FALSE(hudControls->activeSelf());

    // Three seconds of full throttle reach the top speed. With no steering the truck runs straight
    // along +z, so x stays at 0 and the height, in a scene without ground, at exactly 0.
    Input::setAxis("Vertical", 1);
    frames(180);
    EXPECT_NEAR(driver->speed(), driver->maxSpeed, 1e-4f);
    const glm::vec3 p = lift->transform().position();
    EXPECT_GT(p.z, 10.0f);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_EQ(p.y, 0.0f);

    // The throttle is still at 1 here, so the truck steers at full speed for one second.
    Input::setAxis("Horizontal", 1);
    frames(60);
    EXPECT_GT(lift->transform().eulerAngles().y, 40.0f) << "full lock at full speed turns right";

    // Five seconds cover braking from full speed forwards, passing through zero and reaching the
    // reverse limit. speed() is signed, negative when backing.
    Input::setAxis("Horizontal", 0);
    Input::setAxis("Vertical", -1);
    frames(300);
    EXPECT_NEAR(driver->speed(), -driver->reverseSpeed, 1e-4f);
}

// Steering needs speed: a full second of full lock without throttle may change neither the heading
// nor the position. The driver's own references are left unset here.
TEST_F(ForkLift, StandingStillItDoesNotTurn) {
    lift->addComponent<ForkLiftDriver>();
    Input::setAxis("Horizontal", 1);
    frames(60);
    EXPECT_NEAR(lift->transform().eulerAngles().y, 0.0f, 1e-4f);
    EXPECT_EQ(lift->transform().position(), glm::vec3(0.0f));
}

// --- the truck bed -----------------------------------------------------------------------------

class TruckBed : public ForkLift {
protected:
    // Adds the ground, a load zone and two parked crates to the bare lift. The bed is only a
    // trigger volume, so a crate "on the bed" in these tests stands on the ground inside it.
    TruckBed() {
        GameObject* ground = scene->createObject("Ground");
        // A 1 m thick slab centred at -0.5 has its top face at y 0.
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->size = {200, 1, 200};
        GameObject* bed = scene->createObject("Bed");
        // With the size below, the trigger spans x 18.5 to 21.5, y 0 to 2 and z -2.5 to 2.5.
        bed->transform().setPosition({20, 1, 0});
        auto* trigger = bed->addComponent<BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = {3, 2, 5};
        zone = bed->addComponent<CrateLoadZone>();
        zone->counter = scene->createObject("Counter")->addComponent<ui::Text>();
        for (int i = 0; i < 2; ++i) {
            GameObject* crate = scene->createObject("Crate" + std::to_string(i));
            crate->setTag("Crate");
            // Crates wait at x -20 and -25, about 40 m from the zone, so neither is inside it
            // until a test moves it there.
            crate->transform().setPosition({-20.0f - 5 * i, 0.5f, 0});
            crate->addComponent<BoxCollider>();
            crate->addComponent<Rigidbody>()->mass = 20;
            crates.push_back(crate);
            markers.push_back(scene->createObject("Pending" + std::to_string(i)));
            zone->crates.push_back(crate);
            // The two lists run in parallel: the marker at index i belongs to the crate at index
            // i, so both have to be filled in the same order.
            zone->loadedMarkers.push_back(markers.back());
        }
        frames(2);
    }
    std::vector<GameObject*> crates;
    std::vector<GameObject*> markers;
    CrateLoadZone* zone = nullptr;
};

// 30 frames are half a second, too short; 45 more make 1.25 seconds, past the one that is needed.
// Only the first crate's own marker goes off.
TEST_F(TruckBed, ACrateRestingOnTheBedForASecondIsLoadedForGood) {
    EXPECT_EQ(zone->counter->text, "Crates loaded: 0/2");
    crates[0]->transform().setPosition({20, 0.5f, 0});
    frames(30);
    EXPECT_FALSE(zone->isLoaded(0)) << "not yet a second";
    frames(45);
    EXPECT_TRUE(zone->isLoaded(0));
    EXPECT_FALSE(markers[0]->activeSelf());
    EXPECT_TRUE(markers[1]->activeSelf());
    EXPECT_EQ(zone->counter->text, "Crates loaded: 1/2");

    // Loading is a latch: taking the crate 40 m away again undoes neither the flag nor the count.
    crates[0]->transform().setPosition({-20, 0.5f, 0});
    frames(60);
    EXPECT_TRUE(zone->isLoaded(0));
    EXPECT_EQ(zone->loadedCount(), 1);
}

TEST_F(TruckBed, ACrateSlidingThroughOrLeavingEarlyIsNotLoaded) {
    // Pushed across the bed at 6 m/s: inside for well under a second and never at rest.
    crates[1]->getComponent<Rigidbody>()->useGravity = false;
    // Half a metre above the ground and without gravity, nothing slows the crate. In two seconds
    // at 6 m/s it goes from z -4 to about 8, and its centre is inside the 5 m zone for about 0.83
    // seconds.
    crates[1]->transform().setPosition({20, 1.0f, -4});
    crates[1]->getComponent<Rigidbody>()->setVelocity({0, 0, 6});
    frames(120);
    EXPECT_FALSE(zone->isLoaded(1));

    // In for half a second, out, in again: the second counts from its own start.
    crates[0]->transform().setPosition({20, 0.5f, 0});
    // In for 30 frames, out for 10, then in for 40: the inside time adds up to 70 frames, more
    // than a second, so a clock that merely paused outside would have loaded the crate. One that
    // starts over has counted 40, and passes 60 only in the last wait.
    frames(30);
    crates[0]->transform().setPosition({-20, 0.5f, 0});
    frames(10);
    crates[0]->transform().setPosition({20, 0.5f, 0});
    frames(40);
    EXPECT_FALSE(zone->isLoaded(0));
    frames(40);
    EXPECT_TRUE(zone->isLoaded(0));
}

// The level's own yard on a floor 0.15 m up, like the city's.
class Yard : public GamePhysicsTest {
protected:
    // The robot, the HUD with its children and the camera are created before the mission is
    // loaded, at the paths the tests look up later, so that the mission's components have them to
    // work on; the carrying test sees the robot and the status bars go off.
    Yard() {
        Assets::setRoot(IRONWING_ASSET_DIR);
        scene = &engine.loadSceneNow("yard");
        for (const char* path : {"Robot", "HUD", "MainCamera"}) scene->createObject(path);
        for (const char* name : {"RobotControls", "ConversionButtons", "StatusBars"}) scene->createObject(name, scene->find("/HUD"));
        GameObject* mission = scene->createObject("Mission", scene->createObject("Level19", scene->createObject("LevelHandler")));
        GameObject* ground = scene->createObject("Ground");
        // The top face lies at -0.35 + 0.5 = 0.15, and the slab covers x 310 to 410 and z -90 to
        // 10.
        ground->transform().setPosition({360, -0.35f, -40});
        ground->addComponent<BoxCollider>()->size = {100, 1, 100};
        SceneLoader::loadFile(*scene, "scenes/levels/level19/mission.json", mission);
        lift = scene->find("/LevelHandler/Level19/Mission/ForkLift");
        crate = scene->find("/LevelHandler/Level19/Mission/CrateA");
        fork = scene->find("/LevelHandler/Level19/Mission/ForkLift/ForkBase/Fork");
        // If the mission does not load, the pointers stay null and each test's opening assertion
        // reports it, instead of the constructor crashing.
        if (lift) mode = lift->getComponent<ForkLift_ModeScript>();
    }
    // Where the crate sits in the forks' frame.
    struct OnForks {
        // The offsets are in metres along the lift's own axes; yaw is in degrees, folded into -90
        // to 90.
        float sideways, along, yaw;
    };
    // Turns the world offset between crate and fork back by the lift's rotation, so that x is
    // sideways and z runs along the tines whatever way the lift faces.
    OnForks onForks() const {
        const glm::quat toLocal = glm::inverse(lift->transform().rotation());
        const glm::vec3 p = toLocal * (crate->transform().position() - fork->transform().position());
        const glm::vec3 along = toLocal * crate->transform().rotation() * glm::vec3(0, 0, 1);
        float yaw = glm::degrees(std::atan2(along.x, along.z));
        // A pallet can be entered from either end, so a half turn counts as square: a yaw of 187
        // comes out of atan2 as -173 and is folded to 7.
        if (yaw > 90) yaw -= 180;
        if (yaw < -90) yaw += 180;
        return {p.x, p.z, yaw};
    }

    GameObject* lift = nullptr;
    GameObject* crate = nullptr;
    GameObject* fork = nullptr;
    ForkLift_ModeScript* mode = nullptr;
};

// The shipped fork-lift's clips (from its model) as its animator plays them: the wheels roll
// with the speed, the lever and the chain sprockets work while the fork moves, and it rests.
TEST_F(Yard, ItsAnimatorPlaysTheModelsClipsForDrivingAndTheFork) {
    ASSERT_TRUE(lift && mode);
    auto* animator = lift->getComponent<Animator>();
    auto* driver = lift->getComponent<ForkLiftDriver>();
    ASSERT_TRUE(animator && driver);
    Transform* wheel = lift->transform().find("Body/Rig/Root/WheelFL");
    Transform* lever = lift->transform().find("Body/Rig/Root/Lever");
    // The rig may or may not have a Root node above its parts, so both paths are tried before the
    // assertion.
    if (!wheel) wheel = lift->transform().find("Body/Rig/WheelFL");
    if (!lever) lever = lift->transform().find("Body/Rig/Lever");
    ASSERT_TRUE(wheel && lever);
    auto pitch = [](Transform* t) { return glm::eulerAngles(t->localRotation()).x; };
    frames(2);
    EXPECT_EQ(animator->currentState(), "idle");

    struct Step {
        const char* name;
        float throttle;
        bool up, down;
        const char* state;
    };
    // The rows run in order on the same lift, so they also test the changes between states,
    // including the returns to idle after driving and after the fork is let go.
    for (const Step& s : {Step{"driving", 1, false, false, "drive"}, Step{"backing", -1, false, false, "reverse"},
                          Step{"stopped", 0, false, false, "idle"}, Step{"raising", 0, true, false, "lift"},
                          Step{"lowering", 0, false, true, "lower"}, Step{"let go", 0, false, false, "idle"}}) {
        Input::setAxis("Vertical", s.throttle);
        mode->FL_Up_press = s.up;
        mode->FL_Down_press = s.down;
        // 90 frames of travel, well inside its stops.
        const float from = s.down ? 2.7f : 1.7f;
        // At 0.01 a frame, 90 frames raise the fork from 1.7 to 2.6 or lower it from 2.7 to 1.8,
        // so it is still moving when the state is read.
        fork->transform().setLocalPosition({fork->transform().localPosition().x, from, fork->transform().localPosition().z});
        const float wheelBefore = pitch(wheel);
        frames(90);
        EXPECT_EQ(animator->currentState(), s.state) << s.name;
        if (s.throttle != 0) {
            EXPECT_NE(pitch(wheel), wheelBefore) << s.name << ": the wheels turn";
        }
    }
    // Against its top stop the fork does not move, and the lever goes back.
    fork->transform().setLocalPosition({fork->transform().localPosition().x, ForkLift_ModeScript::kTop + 0.001f,
                                        fork->transform().localPosition().z});
    // The fork already stands just above kTop, so the held button makes no step. The animator has
    // to follow the fork's movement, not the button.
    mode->FL_Up_press = true;
    frames(60);
    EXPECT_EQ(animator->currentState(), "idle");
    EXPECT_NEAR(pitch(lever), 0.0f, 1e-3f);
    mode->FL_Up_press = false;
    Input::setAxis("Vertical", 0);
}

// The fork-lift picks a crate up, carries it to the truck, sets it down on the bed and backs
// away; the crate counts as loaded and its marker goes off.
TEST_F(Yard, ACrateCarriedOnTheForksAndSetDownOnTheBedIsLoaded) {
    // The bed's x is 351.2, and the crate's origin is at its base: 0.15 is standing on the floor
    // and 1.0 standing on the bed.
    GameObject* bed = scene->find("/LevelHandler/Level19/Mission/Truck/LoadZone");
    ASSERT_TRUE(lift && crate && bed && mode);
    auto* zone = bed->getComponent<CrateLoadZone>();
    // Lined up with the bed, the crate on the tines.
    lift->transform().setPosition({351.2f, 0.15f, -52});
    crate->transform().setPosition({351.2f, 0.15f, -52 + 1.85f});
    frames(60);
    // Passing true makes the lookup include inactive objects, without which a hidden object would
    // come back as null.
    EXPECT_FALSE(scene->find("/Robot", true)->activeSelf());
    EXPECT_FALSE(zone->isLoaded(0));

    mode->FL_Up_1();
    frames(130);
    mode->FL_Up_2();
    EXPECT_GT(crate->transform().position().y, 1.1f) << "lifted on the tines";
    EXPECT_FALSE(scene->find("/HUD/StatusBars", true)->activeSelf()) << "the robot's bars are not the fork-lift's";
    // Backing up and turning carries the load: the forks do not slide out from under it.
    const glm::vec3 onTines = crate->transform().position() - lift->transform().position();
    Input::setAxis("Vertical", -0.6f);
    Input::setAxis("Horizontal", 0.4f);
    frames(90);
    Input::setAxis("Horizontal", -0.4f);
    frames(90);
    Input::setAxis("Horizontal", 0);
    Input::setAxis("Vertical", 0);
    frames(60);
    const glm::vec3 after = crate->transform().position() - lift->transform().position();
    // Compares distances and not the offsets themselves, because the lift has turned in between
    // and the offset has turned with it.
    EXPECT_NEAR(glm::length(after), glm::length(onTines), 0.15f) << "still on the tines after backing up";
    EXPECT_GT(crate->transform().position().y, 1.1f);
    // Lined up again, forwards until the truck stops the fork-lift: its body does not go into it.
    lift->transform().setPositionAndRotation({351.2f, 0.15f, -46}, glm::quat(1, 0, 0, 0));
    // The crate is moved along with the lift but keeps its current height, so that it stays on the
    // raised tines.
    crate->transform().setPositionAndRotation({351.2f, crate->transform().position().y, -46 + 1.85f}, glm::quat(1, 0, 0, 0));
    frames(2);
    Input::setAxis("Vertical", 0.5f);
    float last = -1000;
    // Drives until ten frames bring less than 0.1 mm, which means the truck blocks the way. The
    // start value of -1000 lets the first check pass, and the limit on game time ends the loop if
    // the lift never stops.
    while (Time::time() < 60 && lift->transform().position().z - last > 1e-4f) {
        last = lift->transform().position().z;
        frames(10);
    }
    Input::setAxis("Vertical", 0);
    frames(60);
    // With the crate about 1.85 m ahead of the lift, this range puts it between z -38.75 and
    // -38.05.
    EXPECT_LT(lift->transform().position().z, -39.9f) << "stopped at the truck's side";
    EXPECT_GT(lift->transform().position().z, -40.6f) << "close enough to set the crate down on the bed";
    EXPECT_NEAR(crate->transform().position().x, 351.2f, 0.3f) << "carried, not dropped";
    mode->FL_Down_1();
    frames(130);
    mode->FL_Down_2();
    Input::setAxis("Vertical", -0.5f);
    frames(120);
    Input::setAxis("Vertical", 0);
    // Having been left on the bed, the crate needs a full second at rest to count, so the test
    // waits longer than that.
    frames(90);
    EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.1f) << "standing on the bed";
    EXPECT_TRUE(zone->isLoaded(0));
    EXPECT_FALSE(scene->find("/LevelHandler/Level19/Mission/CrateAPending", true)->activeSelf());
    EXPECT_TRUE(scene->find("/LevelHandler/Level19/Mission/CrateBPending")->activeSelf());
}

// Set down on the bed with the forks lowered only a little under the pallet's deck, the crate stays
// on the truck when the fork-lift backs away.
TEST_F(Yard, ACrateSetDownOnTheBedStaysWhenTheForksBackOutFromJustUnderIt) {
    ASSERT_TRUE(lift && crate && mode);
    lift->transform().setPosition({351.2f, 0.15f, -46});
    crate->transform().setPosition({351.2f, 0.15f, -46 + 1.85f});
    frames(30);
    mode->FL_Up_1();
    frames(200);
    mode->FL_Up_2();
    Input::setAxis("Vertical", 0.5f);
    frames(360);
    Input::setAxis("Vertical", 0);
    frames(30);
    // An assertion that ends the test: away from the truck there is no bed to lower the crate
    // onto, and the checks below would mean nothing.
    ASSERT_GT(lift->transform().position().z, -40.6f) << "at the truck's side";
    // Down until the crate sits on the bed, and a few steps more.
    mode->FL_Down_1();
    // Stops lowering within 2 cm of the bed's height of 1.0, or after 200 frames if the crate
    // never comes down. The four further steps lower the forks by 4 cm, which leaves them only
    // about 2 cm under the load.
    for (int i = 0; i < 200 && crate->transform().position().y > 1.02f; ++i) frames(1);
    frames(4);
    mode->FL_Down_2();
    frames(30);
    const glm::vec3 set = crate->transform().position();
    ASSERT_NEAR(set.y, 1.0f, 0.03f);
    Input::setAxis("Vertical", -0.5f);
    frames(120);
    Input::setAxis("Vertical", 0);
    frames(60);
    EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.03f) << "still on the bed";
    EXPECT_NEAR(crate->transform().position().z, set.z, 0.05f) << "not dragged off with the forks";
}

// Driving in with the forks down, roughly lined up: the pallet's mouth takes the tines in and
// the crate comes up square on them. Well off the mouth, or side-on, the tines only push it.
TEST_F(Yard, APalletTakesInTinesThatComeRoughlyLinedUp) {
    ASSERT_TRUE(lift && crate && fork && mode);
    struct Case {
        const char* name;
        float miss;       // sideways, at the pallet's mouth
        float heading;    // the fork-lift's, degrees
        float crateYaw;   // degrees
        bool lifted;
    };
    // Heading and crate yaw add up: -6 against 187 leaves 13 degrees between truck and pallet
    // after the half turn is folded away, and 7 against -3 leaves 10.
    const Case cases[] = {
        {"dead on", 0, 0, 0, true},
        {"20 cm left", -0.2f, 0, 0, true},
        {"25 cm right", 0.25f, 0, 0, true},
        {"10 degrees off", 0, 10, 0, true},
        {"crate turned the other way", 0.12f, -6, 187, true},
        {"a little of both", -0.15f, 7, -3, true},
        {"half a metre off", 0.5f, 0, 0, false},
        {"side-on", 0, 0, 90, false},
    };
    // The mission's own place for the crate; every case puts it back here, since the one before
    // has carried or pushed it away.
    const glm::vec3 home = crate->transform().position();
    for (const Case& c : cases) {
        Input::reset();
        mode->FL_Up_2();
        mode->FL_Down_2();
        fork->transform().setLocalPosition({0, ForkLift_ModeScript::kBottom, 0});
        crate->transform().setPositionAndRotation(home, Transform::quatFromEuler({0, c.crateYaw, 0}));
        // Moving a body does not stop it, so its leftover speed is cleared, or the crate would
        // drift before the tines arrive.
        crate->getComponent<Rigidbody>()->setVelocity(glm::vec3(0.0f));
        crate->getComponent<Rigidbody>()->setAngularVelocity(glm::vec3(0.0f));
        // The fork-lift's centre line crosses the mouth c.miss to the side of the pallet's middle.
        const glm::quat heading = Transform::quatFromEuler({0, c.heading, 0});
        const glm::vec3 ahead = heading * glm::vec3(0, 0, 1);
        const glm::vec3 mouth = home + glm::vec3(c.miss, 0, -0.6f);
        // Goes back from the mouth along the heading until 4.6 m behind the crate in z. The mouth
        // is 0.6 m in front of the crate, so that is always 4 m of z: straight on, the start is
        // just c.miss to the side; at 10 degrees it shifts by 4 x tan 10, about 0.71 m, the other
        // way.
        const glm::vec3 start = mouth - ahead * (mouth.z - (home.z - 4.6f)) / ahead.z;
        lift->transform().setPositionAndRotation({start.x, 0.15f, start.z}, heading);
        frames(30);
        const glm::vec3 from = lift->transform().position();
        Input::setAxis("Vertical", 0.3f);
        // Driving 2.6 m of the 4.6 leaves the lift about 2 m from the crate's first position, with
        // the tines under it. The frame limit ends the run when the pallet blocks the lift.
        for (int i = 0; i < 600 && glm::length(lift->transform().position() - from) < 2.6f; ++i) frames(1);
        Input::setAxis("Vertical", 0);
        frames(30);
        mode->FL_Up_1();
        frames(90);
        mode->FL_Up_2();
        frames(30);
        // A carried crate rises from 0.15 by up to 0.9 m in the 90 frames, while one that was only
        // pushed stays near the floor, so 0.8 separates the two.
        const bool lifted = crate->transform().position().y > 0.8f;
        EXPECT_EQ(lifted, c.lifted) << c.name << ": crate at height " << crate->transform().position().y;
        // The pose on the forks matters only for a crate that should have been lifted and was.
        if (!c.lifted || !lifted) continue;
        const OnForks at = onForks();
        EXPECT_NEAR(at.sideways, 0.0f, 0.03f) << c.name << ": centred between the tines";
        EXPECT_GT(at.along, 0.2f) << c.name << ": over the tines";
        EXPECT_LT(at.along, 1.0f) << c.name << ": over the tines";
        EXPECT_NEAR(at.yaw, 0.0f, 1.0f) << c.name << ": square to them";
    }
}

} // namespace
} // namespace iw::game

/*
 * Drives the changes between robot, ground bike and flying bike and checks what is on screen at
 * each moment. The base fixture builds bodies, cameras, controls and buttons, wires them to an
 * inactive GamePlayManager and then wakes it. A test starts a conversion, lets time pass to just
 * before or after a switch, and compares a string naming the active objects, so a wrongly hidden
 * or shown object fails as well. LandingZones adds physics and trigger boxes, BikeSwitch adds a
 * separate rig under GameManagerBike, and the last test covers PlayerPositionSwitching.
 */
#include "game/gameplay/GameManagerBike.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/gameplay/JetToRobotConversionTriger.h"
#include "game/gameplay/PlayerPositionSwitching.h"

#include "game/core/GameConstants.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/store/KeyValueStore.h"
#include "kits/minimap/MiniMap.h"
#include "kits/motorbike/BikeFollowCamera.h"
#include "kits/motorbike/FlyingBikeController.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

// Makes a clip that has just a name and a length, which is enough for the checks on which clip
// plays and for waits taken from a clip's length.
AnimationClip clipNamed(const std::string& name, float length = 1.0f) {
    AnimationClip c;
    c.name = name;
    c.length = length;
    return c;
}

// The bodies, cameras, buttons and control sets of the three vehicle modes, built in code. The
// manager starts with the robot on foot; its conversion routine of level 3 waits 12 s, which
// no test here reaches before it looks at the buttons it shows.
class VehicleModes : public GameTest {
protected:
    VehicleModes() {
        // The level is global state, so it is set before the manager wakes; the landing zone tests
        // change it afterwards.
        GameConstants::currentLevel = 3;
        engine.setSceneBuilder([](Scene&, const std::string&) {});
        scene = &engine.loadSceneNow("gameplay");
        scene->createObject("SoundManager")->addComponent<SoundManager>();

        GameObject* hudObject = scene->createObject("HUD");
        hud = hudObject->addComponent<GpUiManager>();
        robotControls = object("RobotControls");
        rccControls = object("RccControls", false);
        jetControls = object("JetControls", false);
        hud->robotCanvas = robotControls;
        hud->rccCanvas = rccControls;
        hud->jetCanvas = jetControls;
        hud->isGamePaused = false; // the objective is closed: the level is being played

        robot = object("Robot");
        robot->transform().setPosition({10, 0, 20});
        playerCam = object("PlayerCam");
        // Parent and bike are both hidden. Since the checks look at the whole hierarchy, a
        // conversion has to switch on both before the bike counts as shown; the jet below is built
        // the same way.
        bikeParent = object("GroundCarParent", false);
        bike = object("Bike", false, bikeParent);
        bikeCam = object("BikeCam", false);
        bikeFollow = bikeCam->addComponent<kits::BikeFollowCamera>();
        jetParent = object("JetParent", false);
        jet = object("Jet", false, jetParent);
        flight = jet->addComponent<kits::FlyingBikeController>();
        // Input, hovering and the height limit are taken out of play, so that the flying bike's
        // height is what the tests and the manager make it.
        flight->useInput = false;
        flight->hoverAmplitude = 0.0f;
        flight->minHeight = -1000.0f;
        jetCam = object("JetCam", false, jetParent);
        profile = jetCam->addComponent<PostProcessProfile>();
        transferRobo = object("TransferRobo", false);
        roboClips = object("Parts", true, transferRobo)->addComponent<ClipPlayer>();
        roboClips->playAutomatically = false;
        for (const char* n : {"converttobike", "converttorobot"}) roboClips->addClip(clipNamed(n));
        convertedBike = object("ConvertedBike", false);
        flyClips = object("Parts", true, convertedBike)->addComponent<ClipPlayer>();
        flyClips->playAutomatically = false;
        for (const char* n : {"StartFly", "CloseFly"}) flyClips->addClip(clipNamed(n));
        minimap = object("MiniMap")->addComponent<kits::MiniMap>();
        boostParticles = object("BoostParticles", false);
        // The opening set for a robot on foot: the way to the bike is offered, and the other three
        // buttons are hidden.
        carButton = object("CarButton");
        robotButton = object("RobotButton", false);
        takeOffButton = object("TakeOffButton", false);
        landButton = object("LandButton", false);

        managerObject = object("GamePlayManager", false);
        manager = managerObject->addComponent<GamePlayManager>();
        manager->gpUiManager = hud;
        manager->myPlayer = robot;
        manager->playerCam = playerCam;
        manager->groundBike = bike;
        manager->groundcarParent = bikeParent;
        manager->bikeCamera = bikeCam;
        manager->jet = jet;
        manager->jetParent = jetParent;
        manager->jetcam = jetCam;
        manager->transferRobo = transferRobo;
        manager->convertedBike = convertedBike;
        manager->miniMapHandler = minimap;
        manager->boostParticles = boostParticles;
        manager->carButton = carButton;
        manager->robotButton = robotButton;
        manager->flyingcarActiveButton = takeOffButton;
        manager->flyingcarDeActiveButton = landButton;
        // Sets the timeline used below: bodies change over 1.5 s after a press, and the next
        // button comes 2 s later, at 3.5 s. The 3.6 s waits therefore cover a whole conversion.
        manager->timeToTransform = 1.5f;
        managerObject->setActive(true);
        frames(1);
    }
    ~VehicleModes() override {
        // Switches the manager off while the objects it points to are still there, before the base
        // class is torn down.
        managerObject->setActive(false);
    }

    GameObject* object(const char* name, bool active = true, GameObject* parent = nullptr) {
        GameObject* o = scene->createObject(name, parent);
        o->setActive(active);
        return o;
    }

    // The state of every body, camera, control set and button at once, so a timeline step
    // shows all that changed and all that did not.
    std::string shown() const {
        // Asks for activity in the hierarchy rather than the object's own flag, so a body under a
        // hidden parent is left out. Names come in the order of the list, separated by spaces, and
        // the expected strings must keep that order.
        std::string out;
        for (auto [name, o] : std::initializer_list<std::pair<const char*, GameObject*>>{
                 {"robot", robot}, {"playerCam", playerCam}, {"bike", bike}, {"bikeCam", bikeCam},
                 {"jet", jet}, {"jetCam", jetCam}, {"transferRobo", transferRobo}, {"convertedBike", convertedBike},
                 {"robotControls", robotControls}, {"rccControls", rccControls}, {"jetControls", jetControls},
                 {"carButton", carButton}, {"robotButton", robotButton}, {"takeOff", takeOffButton}, {"land", landButton}})
            if (o->activeInHierarchy()) out += std::string(out.empty() ? "" : " ") + name;
        return out;
    }
    // As in a bike level, where the take-off button stands in for the robot button.
    void rideBike() {
        manager->ConvertToGroundBike();
        // Waits out the conversion including the robot button at 3.5 s; swapped earlier, that
        // button would come back on beside the take-off button.
        seconds(3.6);
        robotButton->setActive(false);
        takeOffButton->setActive(true);
    }
    void flyBike() {
        rideBike();
        manager->FlyingBikeActive();
        seconds(3.6);
    }

    GpUiManager* hud = nullptr;
    GameObject *robotControls, *rccControls, *jetControls;
    GameObject *robot, *playerCam, *bikeParent, *bike, *bikeCam, *jetParent, *jet, *jetCam;
    GameObject *transferRobo, *convertedBike, *boostParticles;
    GameObject *carButton, *robotButton, *takeOffButton, *landButton;
    kits::BikeFollowCamera* bikeFollow = nullptr;
    kits::FlyingBikeController* flight = nullptr;
    PostProcessProfile* profile = nullptr;
    ClipPlayer *roboClips, *flyClips;
    kits::MiniMap* minimap = nullptr;
    GameObject* managerObject = nullptr;
    GamePlayManager* manager = nullptr;
};

TEST_F(VehicleModes, RobotToGroundBikeHidesTheRobotAtOnceAndShowsTheBikeAfterTheTransformTime) {
    // The minimap starts on the robot, so that the later check on the bike shows a real change.
    minimap->target = robot;
    manager->ConvertToGroundBike();
    EXPECT_EQ(shown(), "playerCam transferRobo") << "the robot's camera watches until the bike's takes over";
    EXPECT_EQ(transferRobo->transform().position(), glm::vec3(10, 0, 20)) << "where the robot stood";
    EXPECT_TRUE(roboClips->isPlaying("converttobike"));
    EXPECT_FLOAT_EQ(roboClips->speed("converttobike"), 1.2f);
    EXPECT_EQ(flight->forwardSpeed, 0.0f);

    // Just before the change-over at 1.5 s nothing may differ from the first moment; 0.15 s later
    // everything must.
    seconds(1.4);
    EXPECT_EQ(shown(), "playerCam transferRobo");
    seconds(0.15);
    EXPECT_EQ(shown(), "bike bikeCam rccControls");
    EXPECT_EQ(bike->transform().localPosition(), glm::vec3(10, 0, 20));
    EXPECT_EQ(bikeFollow->target.get(), bike);
    EXPECT_EQ(minimap->target.get(), bike);

    // 3.45 s after the press, still short of the button's 3.5 s; the next wait goes past it.
    seconds(1.9);
    EXPECT_FALSE(robotButton->activeSelf()) << "the way back comes 2 s after the bike";
    seconds(0.15);
    EXPECT_EQ(shown(), "bike bikeCam rccControls robotButton");
}

// The minimap goes back to the ground bike after a landing, and each body leaves the way the
// last one faced.
TEST_F(VehicleModes, TakeOffAndLandingKeepTheHeadingAndTheMinimapFollows) {
    rideBike();
    // An unusual angle, so that a body left at its default heading cannot pass.
    bike->transform().setEulerAngles({0, 40, 0});
    manager->FlyingBikeActive();
    seconds(1.6);
    // Compares the directions themselves, as one rotation can be written with different Euler
    // angles.
    EXPECT_NEAR(glm::distance(jet->transform().forward(), bike->transform().forward()), 0.0f, 1e-4f);
    EXPECT_EQ(minimap->target.get(), jet);
    // Lets the take-off finish, button included, before the landing begins.
    seconds(2.0);
    jet->transform().setEulerAngles({0, 130, 0});
    manager->GroundCarActive();
    seconds(1.6);
    EXPECT_EQ(minimap->target.get(), bike);
    EXPECT_NEAR(glm::distance(bike->transform().forward(), jet->transform().forward()), 0.0f, 1e-4f);
}

// Only the robot on screen turns into the bike: a second press (a key bound to both buttons,
// or a press while the robot is away) starts nothing.
TEST_F(VehicleModes, TheRobotTurnsIntoTheBikeOnlyFromItsOwnBody) {
    manager->ConvertToGroundBike();
    // Moves the transformation body away by hand. If the second press were accepted, it would be
    // placed at the robot's (10, 0, 20) again.
    transferRobo->transform().setPosition({0, 0, 0});
    manager->ConvertToGroundBike();
    EXPECT_EQ(transferRobo->transform().position(), glm::vec3(0, 0, 0)) << "not placed again";
    seconds(3.6);
    EXPECT_EQ(shown(), "bike bikeCam rccControls robotButton");
}

TEST_F(VehicleModes, PuttingTheRobotAwayClearsTheHudsFlyingFlag) {
    hud->SetFlying(true);
    manager->ConvertToGroundBike();
    EXPECT_FALSE(hud->isFlying) << "stamina must not drain on the bike";
}

TEST_F(VehicleModes, GroundBikeToRobotPutsTheRobotWhereTheBikeStopped) {
    rideBike();
    // rideBike leaves this button on. It is cleared so that the strings below hold just what this
    // conversion shows.
    takeOffButton->setActive(false);
    bike->transform().setLocalPosition({-40, 0, 5});

    manager->ConverToRobot();
    EXPECT_EQ(shown(), "bikeCam transferRobo") << "the bike's camera stays until the robot is back";
    EXPECT_EQ(transferRobo->transform().localPosition(), glm::vec3(-40, 0, 5));
    EXPECT_TRUE(roboClips->isPlaying("converttorobot"));
    EXPECT_FALSE(bikeParent->activeSelf());

    seconds(1.55);
    EXPECT_EQ(shown(), "robot playerCam robotControls");
    // The robot appears where the bike was left, not at the (10, 0, 20) from which it set out.
    EXPECT_EQ(robot->transform().localPosition(), glm::vec3(-40, 0, 5));
    EXPECT_EQ(minimap->target.get(), robot);
    seconds(2.0);
    EXPECT_EQ(shown(), "robot playerCam robotControls carButton");
}

TEST_F(VehicleModes, TakeOffRaisesTheTransformationBodyAndHandsOverToTheFlyingBike) {
    rideBike();
    bike->transform().setLocalPosition({5, 0, 7});
    // Given a speed first, so that the 0 checked after the press is the work of the conversion.
    flight->forwardSpeed = 20.0f;

    manager->FlyingBikeActive();
    EXPECT_EQ(shown(), "bikeCam convertedBike");
    EXPECT_EQ(convertedBike->transform().localPosition(), glm::vec3(5, 3, 7)) << "3 units above the bike";
    EXPECT_TRUE(flyClips->isPlaying("StartFly"));
    EXPECT_EQ(flight->forwardSpeed, 0.0f);

    seconds(1.55);
    EXPECT_EQ(shown(), "jet jetCam jetControls");
    // The flying bike takes over at the raised height of 3, where the transformation body was, so
    // there is no jump at the change.
    EXPECT_EQ(jet->transform().localPosition(), glm::vec3(5, 3, 7));
    EXPECT_EQ(minimap->target.get(), jet);
    seconds(2.0);
    EXPECT_EQ(shown(), "jet jetCam jetControls land");
}

TEST_F(VehicleModes, LandingSwapsBodiesAtOnceThenControlsAfterOneSecondAndTheButtonAfterTwo) {
    flyBike();
    jet->transform().setLocalPosition({30, 12, -8});
    flight->forwardSpeed = 20.0f;

    manager->GroundCarActive();
    EXPECT_EQ(shown(), "jetCam convertedBike") << "first step at once; the camera stays on the landing";
    EXPECT_EQ(bike->transform().localPosition(), glm::vec3(30, 12, -8));
    EXPECT_TRUE(flyClips->isPlaying("CloseFly"));
    EXPECT_EQ(flight->forwardSpeed, 0.0f);

    // A landing has one stage more than the other changes: the bike at 1.5 s, its controls at 2.5
    // s and the take-off button at 3.5 s. The checks fall 0.05 s after each.
    seconds(1.55);
    EXPECT_EQ(shown(), "bike bikeCam");
    seconds(1.0);
    EXPECT_EQ(shown(), "bike bikeCam rccControls");
    seconds(1.0);
    EXPECT_EQ(shown(), "bike bikeCam rccControls takeOff");
}

// The change comes down to the road under the flying bike, and the bike takes over standing on
// it rather than dropping from the sky.
TEST_F(VehicleModes, LandingLowersTheChangeToTheRoadUnderIt) {
    // Physics is added for this test alone. The landing above runs without it, finds no road and
    // leaves the bike at the flying height of 12.
    struct WithPhysics {
        Engine& engine;
        PhysicsWorld world;
        explicit WithPhysics(Engine& e) : engine(e) { engine.addSystem(&world); }
        // Takes the world out of the engine before the member is destroyed, as the engine was
        // given its address.
        ~WithPhysics() { engine.removeSystem(&world); }
    } physics(engine);
    GameObject* road = object("Road");
    road->transform().setPosition({30, 1.5f, -8});
    // The box is 1 high around y = 1.5, so its top is at 2.0 and the expected 2.05 stands just
    // above it.
    road->addComponent<BoxCollider>()->size = {40, 1, 40};
    flyBike();
    jet->transform().setLocalPosition({30, 12, -8});

    manager->GroundCarActive();
    EXPECT_NEAR(bike->transform().position().y, 2.05f, 1e-3f) << "placed on the road's top";
    EXPECT_NEAR(convertedBike->transform().position().y, 12.0f, 1e-3f) << "the change starts where the flying bike was";
    // Half of the 1.5 s. Midway between 12 and 2.05 is about 7, and the range from 5 to 9 leaves
    // room for an uneven descent.
    seconds(0.75);
    const float halfway = convertedBike->transform().position().y;
    EXPECT_LT(halfway, 9.0f);
    EXPECT_GT(halfway, 5.0f);
    // At 1.4 s an even descent over the 1.5 s would still be at about 2.7, so the limit of 2.5
    // asks for one that is further along by then.
    seconds(0.65);
    EXPECT_LT(convertedBike->transform().position().y, 2.5f);
    EXPECT_EQ(convertedBike->transform().position().x, 30.0f);
    seconds(0.2);
    EXPECT_EQ(shown(), "bike bikeCam");
    EXPECT_NEAR(bike->transform().position().y, 2.05f, 1e-3f);
}

TEST_F(VehicleModes, EachConversionButtonHidesItselfSoItCannotStartTwice) {
    manager->ConvertToGroundBike();
    EXPECT_FALSE(carButton->activeSelf());
    // Presses the conversion again inside the helper. The robot is already away, so that press
    // starts nothing, and the wait completes the first one.
    rideBike();
    manager->FlyingBikeActive();
    EXPECT_FALSE(takeOffButton->activeSelf());
    seconds(3.6);
    manager->GroundCarActive();
    EXPECT_FALSE(landButton->activeSelf());
}

TEST_F(VehicleModes, BoostOffReturnsToCruisingSpeedWhateverCameBefore) {
    // Speeds below, at and above cruising. A boost that saved the old speed and gave it back would
    // end at 80 in the last round instead of 20.
    for (float before : {0.0f, 5.0f, 20.0f, 80.0f}) {
        SCOPED_TRACE(before);
        flight->forwardSpeed = before;
        manager->BoostActive();
        EXPECT_EQ(flight->forwardSpeed, 150.0f);
        EXPECT_TRUE(profile->chromaticAberration);
        EXPECT_TRUE(boostParticles->activeSelf());
        manager->BoostDeActive();
        EXPECT_EQ(flight->forwardSpeed, 20.0f);
        EXPECT_FALSE(profile->chromaticAberration);
        EXPECT_FALSE(boostParticles->activeSelf());
    }
}

TEST_F(VehicleModes, AltitudeButtonsMoveTheBikeEachFrameWhileHeldAndCarryItsCamera) {
    flyBike();
    flight->setEnabled(false); // only the buttons move it here
    jet->transform().setPosition({0, 10, 0});
    manager->upClicked(true);
    // Five frames of 0.4 make 2 units, from 10 to 12.
    frames(5);
    EXPECT_NEAR(jet->transform().position().y, 12.0f, 1e-4f) << "0.4 a frame";
    // While a button is held the camera hangs on the bike itself and so moves with it; letting go
    // gives it back to the common parent.
    EXPECT_EQ(jetCam->transform().parent(), &jet->transform());
    manager->upClicked(false);
    frames(3);
    EXPECT_NEAR(jet->transform().position().y, 12.0f, 1e-4f);
    EXPECT_EQ(jetCam->transform().parent(), &jetParent->transform());

    manager->downClicked(true);
    frames(5);
    EXPECT_NEAR(jet->transform().position().y, 11.0f, 1e-4f) << "0.2 a frame";
    // The up button is released while down is held. If that cleared the up movement alone, two
    // more frames would take the bike to 10.6.
    manager->upClicked(false);
    frames(2);
    EXPECT_NEAR(jet->transform().position().y, 11.0f, 1e-4f) << "letting go of either stops both";
}

TEST_F(VehicleModes, DescentStopsOnceBelowTheFloor) {
    flyBike();
    flight->setEnabled(false);
    // One step of 0.2 leads to -172.1, and there it must stay, though ten frames are run. The
    // height is tested before a step, so the last step may end below the floor.
    jet->transform().setPosition({0, -171.9f, 0});
    manager->downClicked(true);
    frames(10);
    EXPECT_NEAR(jet->transform().position().y, -172.1f, 1e-4f);
}

// A landing zone in a level that has them slows the bike and offers the landing button.
class LandingZones : public VehicleModes {
protected:
    LandingZones() {
        // The base constructor has already built the scene, so it is handed to the physics world
        // by hand after the world joins the engine.
        engine.addSystem(&physics);
        physics.adopt(*scene);
        zone = object("Zone");
        zone->setTag("conversion");
        zone->transform().setPosition({0, 10, 100});
        auto* box = zone->addComponent<BoxCollider>();
        box->size = {20, 20, 20};
        box->isTrigger = true;
        // The same trigger box without the tag, on the opposite side, to show that the tag makes a
        // landing zone and not the mere contact.
        other = object("Other");
        other->transform().setPosition({0, 10, -100});
        auto* plain = other->addComponent<BoxCollider>();
        plain->size = {20, 20, 20};
        plain->isTrigger = true;

        // As in the scene: the bike's own capsule meets the zones.
        jet->addComponent<CharacterMotor>()->radius = 1.0f;
        trigger = jet->addComponent<JetToRobotConversionTriger>();
        trigger->flightHandler = flight;
        trigger->groundcarbutton = landButton;
        // The flight controller is off, so its speed is a value to read and the bike moves by
        // flyTo alone.
        flight->setEnabled(false);
        // Shows the flying bike directly, without going through the manager's conversions.
        jetParent->setActive(true);
        jet->setActive(true);
        jet->transform().setPosition({0, 10, 0});
    }
    // Runs before the physics member is destroyed, so the engine has let go of the world by then.
    ~LandingZones() override { engine.removeSystem(&physics); }
    // Sets the position at once and waits 0.1 s for the contact or its end to be noticed. The
    // zones reach from z = 90 to 110 on either side, so z = 0 is outside both.
    void flyTo(glm::vec3 p) {
        jet->transform().setPosition(p);
        seconds(0.1);
    }

    PhysicsWorld physics;
    GameObject* zone = nullptr;
    GameObject* other = nullptr;
    JetToRobotConversionTriger* trigger = nullptr;
};

TEST_F(LandingZones, WorkOnlyInTheLevelsThatHaveThem) {
    // Goes from 0 to past the highest level in the list, so that levels without zones are checked
    // on both sides of it.
    for (int level = 0; level <= 14; ++level) {
        SCOPED_TRACE(level);
        GameConstants::currentLevel = level;
        const bool zones = level == 1 || level == 4 || level == 6 || level == 7 || level == 9 || level == 10 || level == 11;
        EXPECT_EQ(JetToRobotConversionTriger::levelHasLandingZones(level), zones);
    }
    // Flies into a properly tagged zone in a level that is not in the list: neither the speed nor
    // the button may change.
    GameConstants::currentLevel = 2;
    flight->forwardSpeed = 20.0f;
    flyTo({0, 10, 100});
    EXPECT_EQ(flight->forwardSpeed, 20.0f);
    EXPECT_FALSE(landButton->activeSelf());
}

TEST_F(LandingZones, EnteringSlowsAndShowsTheButtonLeavingGivesCruisingSpeedEvenAfterABoost) {
    GameConstants::currentLevel = 1;
    flyTo({0, 10, -100});
    EXPECT_EQ(flight->forwardSpeed, 20.0f) << "an untagged trigger is no landing zone";
    flyTo({0, 10, 100});
    EXPECT_EQ(flight->forwardSpeed, 5.0f);
    EXPECT_TRUE(landButton->activeSelf());

    // Boost sets 150 while the bike is in the zone. The speed must be back at 5 a moment later, so
    // slowing down on entry alone is not enough.
    manager->BoostActive();
    seconds(0.1);
    EXPECT_EQ(flight->forwardSpeed, 5.0f) << "the zone holds it back while the bike stays";
    // Leaving gives the fixed cruising speed of 20, neither the 150 of the boost nor the 5 of the
    // zone.
    flyTo({0, 10, 0});
    EXPECT_EQ(flight->forwardSpeed, 20.0f);
    EXPECT_FALSE(landButton->activeSelf());
}

// The robot and the bike with their own buttons, outside the gameplay manager.
class BikeSwitch : public VehicleModes {
protected:
    BikeSwitch() {
        // Inactive until every field is set, as the component looks up its animation when it
        // starts.
        rig = object("GameManagerBike", false);
        bikeSwitch = rig->addComponent<GameManagerBike>();
        robotRoot = object("RobotRoot");
        robotRoot->transform().setPosition({1, 0, 2});
        body = object("Body", true, robotRoot);
        robotCam = object("RobotCam");
        object("Rig0", true, robotCam);
        GameObject* r1 = object("Rig1", true, robotCam);
        GameObject* r10 = object("Arm", true, r1);
        // The lens is given to no field, yet the expected states have it go off while its camera
        // stays on. It has to be reached through the camera's children, so this nesting matters.
        camPart = object("Lens", true, r10);
        transformer = object("Transformer", false, robotRoot);
        // Under a root at (1, 0, 2) this puts the transformer at (1, 0, 3), and the turn of 90
        // degrees makes it face along x. The bike is later expected at that place and heading.
        transformer->transform().setLocalPosition({0, 0, 1});
        transformer->transform().setEulerAngles({0, 90, 0});
        clips = transformer->addComponent<ClipPlayer>();
        clips->playAutomatically = false;
        clips->addClip(clipNamed("RobotToBike"));
        clips->addClip(clipNamed("BikeToRobot", 2.0f));
        // The way back to the robot lasts as long as this clip, hence its length of 2 s, different
        // from the 1 s of the other.
        clips->defaultClip = "BikeToRobot";
        ownBike = object("OwnBike", false);
        ownBikeCam = object("OwnBikeCam", false);
        follow = ownBikeCam->addComponent<kits::BikeFollowCamera>();
        bikeCanvas = object("BikeCanvas", false);
        bikeBtn = object("BikeButton");
        robotBtn = object("RobotButtonOwn", false);
        pause = object("Pause", false);
        timeBar = object("TimeBar", false);
        hint = object("Hint");
        fireBtn = object("Fire");
        bikeSwitch->vehicle = {ownBike};
        bikeSwitch->GpButtons = {fireBtn};
        bikeSwitch->Robot = robotRoot;
        bikeSwitch->RobotCam = robotCam;
        bikeSwitch->TransformerRobo = transformer;
        bikeSwitch->BikeButton = bikeBtn;
        bikeSwitch->RobotButton = robotBtn;
        bikeSwitch->PauseButton = pause;
        bikeSwitch->TimeBar = timeBar;
        bikeSwitch->BikeCanvas = bikeCanvas;
        bikeSwitch->bikeCameraObject = ownBikeCam;
        bikeSwitch->bikeCam = follow;
        bikeSwitch->HintText = hint;
        rig->setActive(true);
        frames(1);
    }
    // The counterpart of shown for this rig's own objects, with the same rules on order and hidden
    // parents.
    std::string state() const {
        std::string out;
        for (auto [name, o] : std::initializer_list<std::pair<const char*, GameObject*>>{
                 {"body", body}, {"robotCam", robotCam}, {"lens", camPart}, {"transformer", transformer},
                 {"bike", ownBike}, {"bikeCam", ownBikeCam}, {"bikeCanvas", bikeCanvas}, {"bikeButton", bikeBtn},
                 {"robotButton", robotBtn}, {"pause", pause}, {"timeBar", timeBar}, {"hint", hint}, {"fire", fireBtn}})
            if (o->activeInHierarchy()) out += std::string(out.empty() ? "" : " ") + name;
        return out;
    }

    GameObject *rig, *robotRoot, *body, *robotCam, *camPart, *transformer, *ownBike, *ownBikeCam;
    GameObject *bikeCanvas, *bikeBtn, *robotBtn, *pause, *timeBar, *hint, *fireBtn;
    GameManagerBike* bikeSwitch = nullptr;
    ClipPlayer* clips = nullptr;
    kits::BikeFollowCamera* follow = nullptr;
};

TEST_F(BikeSwitch, RobotToBikeTimeline) {
    EXPECT_EQ(bikeSwitch->Anim.get(), clips) << "found at start";
    bikeSwitch->RobotToBikeFun();
    EXPECT_EQ(state(), "robotCam transformer hint fire");
    EXPECT_TRUE(clips->isPlaying("RobotToBike"));
    EXPECT_FLOAT_EQ(clips->speed("RobotToBike"), 1.5f);
    EXPECT_NEAR(glm::distance(ownBike->transform().position(), glm::vec3(1, 0, 3)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(ownBike->transform().forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-4f);

    // The bike comes at 2 s, although the 1 s clip at speed 1.5 is over after about 0.67 s, so the
    // wait does not follow that clip.
    seconds(2.05);
    EXPECT_EQ(state(), "bike bikeCam bikeCanvas pause timeBar hint fire");
    EXPECT_EQ(follow->target.get(), ownBike);
    // At 3.05 s, one second after the bike, the way back is offered.
    seconds(1.0);
    EXPECT_EQ(state(), "bike bikeCam bikeCanvas robotButton pause timeBar hint fire");
}

TEST_F(BikeSwitch, BikeToRobotWaitsForTheDefaultClipThenGivesTheButtonsBack) {
    bikeSwitch->RobotToBikeFun();
    seconds(3.1);
    // Moves the bike, so that the robot has to appear here and not where it changed.
    ownBike->transform().setPosition({50, 0, 60});
    bikeSwitch->BikeToRobotFun();
    EXPECT_EQ(state(), "robotCam transformer pause timeBar") << "gameplay buttons and hint hidden";
    EXPECT_NEAR(glm::distance(robotRoot->transform().position(), glm::vec3(50, 0, 60)), 0.0f, 1e-4f);
    EXPECT_TRUE(clips->isPlaying("BikeToRobot"));

    // 1.9 s and 2.05 s enclose the end of the 2 s clip; the bike button follows a second later.
    seconds(1.9);
    EXPECT_TRUE(transformer->activeSelf()) << "the default clip lasts 2 s";
    seconds(0.15);
    EXPECT_EQ(state(), "body robotCam lens pause timeBar");
    seconds(1.0);
    EXPECT_EQ(state(), "body robotCam lens bikeButton pause timeBar");

    // The conversion hid the gameplay buttons and they do not come back with the robot. This call
    // is what returns them.
    bikeSwitch->ButtonActive();
    EXPECT_TRUE(fireBtn->activeSelf());
    bikeSwitch->stunts = hint;
    // The change to the robot had hidden this object, so it is shown first to make the hiding
    // visible.
    hint->setActive(true);
    bikeSwitch->StuntsHide();
    EXPECT_FALSE(hint->activeSelf());
}

TEST_F(BikeSwitch, OneConversionAtATimeAndOnlyFromTheBodyItLeaves) {
    bikeSwitch->BikeToRobotFun();
    EXPECT_EQ(bikeSwitch->mode(), GameManagerBike::Mode::OnFoot) << "no bike to leave";
    EXPECT_TRUE(body->activeSelf());
    bikeSwitch->RobotToBikeFun();
    bikeSwitch->RobotToBikeFun();
    // In the middle of a change both a repeated press and the opposite one must be ignored, or two
    // timelines would run at once.
    bikeSwitch->BikeToRobotFun();
    EXPECT_EQ(bikeSwitch->mode(), GameManagerBike::Mode::ToBike);
    seconds(3.1);
    EXPECT_EQ(bikeSwitch->mode(), GameManagerBike::Mode::Riding);
    // Already riding, so the bike must stay as it is and no new change may begin.
    bikeSwitch->RobotToBikeFun();
    EXPECT_TRUE(ownBike->activeSelf());
    bikeSwitch->BikeToRobotFun();
    bikeSwitch->BikeToRobotFun();
    EXPECT_EQ(bikeSwitch->mode(), GameManagerBike::Mode::ToRobot);
    seconds(3.1);
    EXPECT_TRUE(bikeSwitch->onFoot());
}

// The take-off buttons come with every arrival on the bike (not once at a fixed time), the
// robot button waits while the bike is away in the air, and the minimap follows the body.
TEST_F(BikeSwitch, EveryArrivalOffersTheTakeOffAndTheMinimapFollowsTheBody) {
    auto* map = object("Map")->addComponent<kits::MiniMap>();
    map->target = robotRoot;
    bikeSwitch->miniMap = map;
    // Starts hidden, so that the arrival itself has to show it.
    fireBtn->setActive(false);
    // The second round matters most: a button shown once at a fixed time would pass the first and
    // fail here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bikeSwitch->RobotToBikeFun();
        seconds(3.1);
        EXPECT_TRUE(fireBtn->activeSelf());
        EXPECT_EQ(map->target.get(), ownBike);
        // Hiding the bike from outside stands for the flight. The mode stays at Riding, but with
        // the bike away the robot button goes and the change to the robot is refused.
        ownBike->setActive(false); // taken off
        frames(1);
        EXPECT_FALSE(robotBtn->activeSelf());
        bikeSwitch->BikeToRobotFun();
        EXPECT_EQ(bikeSwitch->mode(), GameManagerBike::Mode::Riding);
        // Once the bike is back, a single frame has to be enough to offer the robot button again.
        ownBike->setActive(true); // landed
        frames(1);
        EXPECT_TRUE(robotBtn->activeSelf());
        bikeSwitch->BikeToRobotFun();
        EXPECT_FALSE(fireBtn->activeSelf());
        seconds(3.1);
        EXPECT_EQ(map->target.get(), robotRoot);
    }
}

TEST_F(BikeSwitch, ItsButtonsStepAsideWhileTheHudIsPaused) {
    GameObject* canvas = object("RideButtons");
    bikeSwitch->ButtonCanvas = canvas;
    bikeSwitch->hud = hud;
    hud->isGamePaused = true;
    // The HUD's flag is simply set, with no call to the rig, so the rig has to notice it in its
    // own frame.
    frames(1);
    EXPECT_FALSE(canvas->activeSelf());
    hud->isGamePaused = false;
    frames(1);
    EXPECT_TRUE(canvas->activeSelf());
}

// The robot's controller is on its root: it must not walk about unseen while the bike rides.
TEST_F(BikeSwitch, TheRobotSleepsWhileTheBikeRidesAndWakesWhereItStopped) {
    bikeSwitch->RobotToBikeFun();
    // The transformer is a child of the robot's root, so putting the root to sleep at once would
    // hide the transformation too.
    EXPECT_TRUE(robotRoot->activeSelf()) << "the transformation plays where the robot stands";
    seconds(2.05);
    EXPECT_FALSE(robotRoot->activeSelf());
    seconds(1.0);
    ownBike->transform().setPosition({-30, 0, 12});
    bikeSwitch->BikeToRobotFun();
    EXPECT_TRUE(robotRoot->activeSelf());
    // Checks the hierarchy, not just the transformer's own flag: its root must be awake as well
    // for the change to be seen.
    EXPECT_TRUE(transformer->activeInHierarchy());
    EXPECT_NEAR(glm::distance(robotRoot->transform().position(), glm::vec3(-30, 0, 12)), 0.0f, 1e-4f);
}

TEST_F(VehicleModes, PlayerPositionSwitchingSwapsBodiesAfterFourSeconds) {
    GameObject* holder = object("Switcher");
    auto* sw = holder->addComponent<PlayerPositionSwitching>();
    GameObject* robotCam = object("RobotCam");
    GameObject* toJet = object("RobotToJet", false);
    GameObject* toRobot = object("JetToRobot", false);
    // The jet and its camera are children of this object, which starts hidden.
    jetParent->setActive(true);
    sw->robot = robot;
    sw->jet = jet;
    sw->jetcam = jetCam;
    sw->robotcam = robotCam;
    sw->robotToJet = toJet;
    sw->jetToRobot = toRobot;
    // Keeps the jet from flying off, so that positions can be compared exactly.
    flight->setEnabled(false);

    sw->ConvertyToJet();
    // The jet is placed on the robot's spot at the press, while still hidden; the wait concerns
    // when it is shown.
    EXPECT_EQ(jet->transform().position(), glm::vec3(10, 0, 20));
    EXPECT_FALSE(robot->activeSelf());
    EXPECT_FALSE(robotCam->activeSelf());
    EXPECT_TRUE(toJet->activeSelf());
    // 3.9 s and 4.05 s enclose the four-second change.
    seconds(3.9);
    EXPECT_FALSE(jet->activeSelf());
    seconds(0.15);
    EXPECT_TRUE(jet->activeSelf());
    EXPECT_TRUE(jetCam->activeSelf());

    // A new place for the way back, so that the robot cannot pass by standing where it was left.
    jet->transform().setPosition({-5, 30, 4});
    sw->ConvertyToRobot();
    EXPECT_EQ(robot->transform().position(), glm::vec3(-5, 30, 4));
    EXPECT_FALSE(jet->activeSelf());
    EXPECT_TRUE(toRobot->activeSelf());
    EXPECT_TRUE(toJet->activeSelf()) << "effects end by themselves";
    seconds(4.05);
    EXPECT_TRUE(robot->activeSelf());
    EXPECT_TRUE(robotCam->activeSelf());
}

} // namespace
} // namespace iw::game

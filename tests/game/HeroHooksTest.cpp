/*
 * Drives the hero robot through the HUD and raw input axes, then checks what the kit controller,
 * animator, camera, trails, dust and HUD show after a given number of simulated frames. The
 * fixture builds the level once per test, and the tests press a button, advance time and read
 * state back. Flight is the common thread: take-off leads to a landing that ends in dust and a
 * camera shake, and a carried person must survive both. Checks placed right after a press cover
 * immediate effects, while those after a wait cover effects that need frames to pass.
 */
#include "tests/game/RobotLevel.h"

#include "engine/anim/Animator.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "kits/camera_shake/CameraShake.h"
#include "kits/locomotion/HeroCamera.h"
#include "kits/locomotion/HeroCtrl.h"

#include <algorithm>
#include <functional>

namespace iw::game {
namespace {

using kits::BaseState;
// One 60 Hz frame plus a rounding margin: a timer can only be seen to expire on a frame boundary,
// so a 0.1 s wait may show up to a frame late.
constexpr double kSlack = 1.0 / 60 + 1e-6;

// The game's robot prefab on open ground with its orbit camera (shaken on landings), driven
// through the HUD's buttons and bars as in a level.
class HeroHooks : public RobotLevel {
protected:
    // The camera, shake and dust are attached before startLevel, so they are in place when the
    // level starts; the ten frames then let the robot settle on the ground. The find results are
    // dereferenced directly, so the prefab must contain LandingDust and both trail paths.
    HeroHooks() {
        Assets::setRoot(IRONWING_ASSET_DIR);
        box("Ground", {0, -0.5f, 0}, {400, 1, 400});
        robot = SceneLoader::instantiatePrefab(*scene, "prefabs/hero_robot.json");
        hero = robot->getComponent<kits::HeroCtrl>();
        anim = robot->getComponent<Animator>();
        cam = camera->addComponent<kits::HeroCamera>();
        cam->target = robot;
        shake = camera->addComponent<CameraShake>();
        hero->robotCamera = cam;
        dust = &robot->transform().find("LandingDust")->gameObject();
        manager->dustParticles = dust;
        for (const char* t : {"Model/Jets/TrailL", "Model/Jets/TrailR"}) trails.push_back(&robot->transform().find(t)->gameObject());
        startLevel(robot);
        frames(10);
    }

    // Not the opposite of trailsHidden: with one trail on and the other off, both return false, so
    // each check demands that the two trails agree.
    bool trailsShown() const {
        return std::all_of(trails.begin(), trails.end(), [](GameObject* t) { return t->activeSelf(); });
    }
    bool trailsHidden() const {
        return std::none_of(trails.begin(), trails.end(), [](GameObject* t) { return t->activeSelf(); });
    }
    // Leaves the robot airborne with the start-up pulse long over. A failed ASSERT_EQ returns from
    // this helper only, not from the test that called it.
    void takeOff() {
        hud->flyButtonPressed();
        seconds(1.5);
        ASSERT_EQ(hero->baseState, BaseState::Fly);
    }

    GameObject* robot = nullptr;
    kits::HeroCtrl* hero = nullptr;
    Animator* anim = nullptr;
    kits::HeroCamera* cam = nullptr;
    CameraShake* shake = nullptr;
    GameObject* dust = nullptr;
    std::vector<GameObject*> trails;
};

// The constructor hands over only dustParticles by hand, so these references have to come from the
// level's own setup.
TEST_F(HeroHooks, TheManagerFindsTheRobotsPartsWhenCreated) {
    EXPECT_EQ(manager->playerController.get(), hero);
    EXPECT_EQ(manager->playerControllerExtension.get(), robot->getComponent<HeroControllerExtension>());
    EXPECT_EQ(manager->playerCamera.get(), cam);
    EXPECT_EQ(manager->camObj.get(), shake);
}

TEST_F(HeroHooks, FlyOnTheGroundShowsTheTrailsPulsesTheInputAndTellsTheHudWhenAirborne) {
    hud->flyButtonPressed();
    EXPECT_TRUE(trailsShown()) << "at once";
    EXPECT_TRUE(hero->doFly);
    EXPECT_EQ(cam->minAngleY, -50);
    EXPECT_EQ(cam->maxAngleY, 60);
    EXPECT_FALSE(hud->isFlying) << "set from the state before the kit switched";
    frames(1);
    EXPECT_EQ(hero->baseState, BaseState::Fly);
    EXPECT_FALSE(hud->isFlying) << "not until the next check reports";
    seconds(0.1 + kSlack);
    EXPECT_TRUE(hud->isFlying);
    EXPECT_FALSE(hero->doFly) << "a 0.1 s pulse";
    const float stamina = hud->staminaFiller->fillAmount();
    seconds(1);
    // The bar drains about 0.1 of its full length per second, so a full bar would read 0.9 here.
    EXPECT_NEAR(hud->staminaFiller->fillAmount(), stamina - 0.1f, 0.01f) << "flying drains stamina";
    EXPECT_TRUE(trailsShown());
}

// One way to end a flight: the label becomes part of the test's name, and stop acts on the HUD of
// a robot already flying.
struct Landing {
    const char* name;
    std::function<void(GpUiManager&)> stop;
};
class LandingWays : public HeroHooks, public ::testing::WithParamInterface<Landing> {};

TEST_P(LandingWays, TheRobotComesDownAndKicksUpDustForHalfASecond) {
    takeOff();
    // The log count is taken before the landing so that the later check sees exactly one new
    // shake.
    const int shakes = logged("ShakingCam");
    GetParam().stop(*hud);
    frames(1);
    // Equal limits pin the vertical angle at 5, where flight allowed -50 to 60.
    EXPECT_EQ(cam->minAngleY, 5);
    EXPECT_EQ(cam->maxAngleY, 5);
    EXPECT_TRUE(trailsHidden());
    EXPECT_NE(hero->baseState, BaseState::Fly);

    // Watch the dust frame by frame until it has come and gone.
    double shownAt = -1, hiddenAt = -1, t = 0;
    bool shook = false;
    // Gives up after 300 frames, or 5 s. Only the difference between the two times matters: dust
    // first seen at frame 40 and gone at frame 70 gives 30 / 60 = 0.5 s.
    for (int i = 0; i < 5 * 60 && hiddenAt < 0; ++i, t += 1.0 / 60) {
        frames(1);
        if (dust->activeSelf() && shownAt < 0) {
            shownAt = t;
            // Sampled on the frame the dust appears, since the shake may be over by the time the
            // loop ends.
            shook = shake->isShaking();
        }
        if (!dust->activeSelf() && shownAt >= 0) hiddenAt = t;
    }
    // Still -1 if the dust never appeared, which would make the duration below meaningless. Dust
    // that never goes away leaves hiddenAt at -1 and fails the duration check instead.
    ASSERT_GE(shownAt, 0) << "the landing clip reports the impact";
    EXPECT_TRUE(hero->isGrounded());
    EXPECT_NEAR(hiddenAt - shownAt, 0.5, kSlack + 1e-6);
    EXPECT_TRUE(shook);
    EXPECT_FLOAT_EQ(shake->intensity, 0.2f);
    EXPECT_EQ(logged("ShakingCam"), shakes + 1);
    EXPECT_FALSE(hud->isFlying) << "the stamina bar refills again";
    EXPECT_EQ(hero->baseState, BaseState::Base);
}

// A fill of 0.001 at 0.1 per second lasts 0.01 s, less than one frame, so the single frame the
// test advances is enough to end the flight.
INSTANTIATE_TEST_SUITE_P(
    Hooks, LandingWays,
    ::testing::Values(Landing{"FlyPressedAgain", [](GpUiManager& hud) { hud.flyButtonPressed(); }},
                      Landing{"StaminaRunsOut", [](GpUiManager& hud) { hud.staminaFiller->setFillAmount(0.001f); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeroHooks, PickUpOnlyOnTheGroundThenCarriesThroughFlightAndLanding) {
    takeOff();
    hud->pickUpButtonPressed();
    EXPECT_FALSE(hero->isPersonInHand) << "ignored while flying";
    EXPECT_FALSE(anim->getBool("PickUp"));
    hud->flyButtonPressed();
    seconds(3);
    ASSERT_TRUE(hero->isGrounded());

    hud->pickUpButtonPressed();
    EXPECT_TRUE(hero->isPersonInHand);
    EXPECT_TRUE(anim->getBool("PickUp"));
    // The common controls are hidden for the length of the pick-up, and the 1.6 s wait outlasts
    // it.
    for (auto& c : hud->commonControls) EXPECT_FALSE(c->activeSelf());
    seconds(1.6);
    EXPECT_FALSE(anim->getBool("PickUp"));
    EXPECT_EQ(anim->activeSetName(), "baseCWithPersonInHand");
    for (auto& c : hud->commonControls) EXPECT_TRUE(c->activeSelf()) << "the HUD's common controls come back";

    // Taking off and landing each swap the animation set, and both must choose the variant with
    // the person in hand.
    hud->flyButtonPressed();
    seconds(1.5);
    EXPECT_EQ(anim->activeSetName(), "flyWithPersonInHand");
    hud->flyButtonPressed();
    seconds(3);
    EXPECT_EQ(anim->activeSetName(), "baseCWithPersonInHand");
    EXPECT_TRUE(hero->isPersonInHand);
}

// Sets the flag and calls the handler directly, so the result does not depend on a clip playing
// through to its event.
TEST_F(HeroHooks, ThePickUpClipsHandlerEndsThePickUpAndCarries) {
    hero->SetPickUpAnimValue(true);
    robot->getComponent<HeroControllerExtension>()->pickupAnimHandler();
    EXPECT_FALSE(anim->getBool("PickUp"));
    EXPECT_EQ(anim->activeSetName(), "baseCWithPersonInHand");
}

TEST_F(HeroHooks, TheWeaponButtonPulsesTheCombatStanceOnce) {
    hud->equipWeaponButtonPressed();
    EXPECT_TRUE(hero->doCombat);
    frames(1);
    EXPECT_EQ(hero->baseState, BaseState::Combat);
    seconds(0.1 + kSlack);
    EXPECT_FALSE(hero->doCombat);
    // Waiting well past the pulse shows that one press switches the stance once; the second press
    // then switches it back to Base.
    seconds(0.5);
    EXPECT_EQ(hero->baseState, BaseState::Combat);
    hud->equipWeaponButtonPressed();
    seconds(0.5);
    EXPECT_EQ(hero->baseState, BaseState::Base);
}

TEST_F(HeroHooks, DisablingTheJoystickStopsTheRobotUntilTheStickMoves) {
    Input::setAxis("Vertical", 1);
    seconds(0.5);
    // The axis stays at 1, so the zeroed h and v come from the event and not from a released
    // stick. The next half second lets the robot come to rest before its position is sampled.
    GpUiManager::DisableJoyStick.raise();
    EXPECT_FLOAT_EQ(hero->h, 0.0f);
    EXPECT_FLOAT_EQ(hero->v, 0.0f);
    seconds(0.5);
    const glm::vec3 stopped = robot->transform().position();
    seconds(0.5);
    EXPECT_LT(glm::distance(robot->transform().position(), stopped), 0.01f);
}

// Keys and pads reach the robot without the HUD: before the objective's OK (the opening scene)
// and while paused it stands still, and the stick held meanwhile moves it once play starts.
TEST_F(HeroHooks, TheRobotWaitsForTheObjectivesOkWhateverTheKeysSay) {
    hud->isGamePaused = true;
    const glm::vec3 start = robot->transform().position();
    Input::setAxis("Vertical", 1);
    seconds(1.0);
    EXPECT_LT(glm::distance(robot->transform().position(), start), 0.1f) << "a frame's step at most";
    // The axis is not set again: the value held during the pause must start the movement by
    // itself.
    hud->isGamePaused = false;
    seconds(1.0);
    EXPECT_GT(glm::distance(robot->transform().position(), start), 2.0f);
    Input::setAxis("Vertical", 0);
}

} // namespace
} // namespace iw::game

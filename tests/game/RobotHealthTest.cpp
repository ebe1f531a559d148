/*
 * Sends damage and healing to a robot's health component and checks the fractions it reports, the
 * HUD's answer, the sound cues and the death sequence. Some tests hit through the manager, others
 * call the component directly. The fixture sits on RobotLevel, so the HUD and the still sleeping
 * manager exist before the robot does, and the manager is woken last. Reports and deaths are
 * gathered from class-wide events, while GameConstants carries the warning and outcome flags.
 * Timed behaviour is checked just before and just after each deadline.
 */
#include "tests/game/RobotLevel.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace iw::game {
namespace {

// The robot reduced to its health component, so hits go the whole way through the manager and
// the HUD and back.
class RobotHealth : public RobotLevel {
protected:
    // The robot needs its health component before startLevel(), because the manager looks up the
    // robot's components as it wakes.
    RobotHealth() {
        robot = scene->createObject("Robot");
        // The death test reads this position and heading back from the wreck, so changing them
        // here means changing its expected vectors too.
        robot->transform().setPosition({30, 0, -12});
        robot->transform().setEulerAngles({0, 90, 0});
        health = robot->addComponent<HeroControllerExtension>();
        // Only heard when there is no sound manager; hits go through the manager's cue.
        metal = scene->createObject("MetalSound")->addComponent<AudioSource>();
        metal->playOnAwake = false;
        metal->clip = std::make_shared<AudioClip>("metal", 1, 44100, std::vector<int16_t>(44100, 1000));
        health->metalSound = metal;
        // These events belong to the classes, not to this level, so they outlive the fixture. Each
        // subscription is keyed by this and has to be dropped again under the same key.
        HeroControllerExtension::NormalizedHealthLeft.subscribe(this, [this](float f) { reports.push_back(f); });
        GpUiManager::OnRobotDied.subscribe(this, [this] { ++deaths; });
        startLevel(robot);
    }
    // Runs before RobotLevel's destructor puts the manager away, while reports and deaths still
    // exist. Without it a later event would call into a destroyed fixture.
    ~RobotHealth() override {
        HeroControllerExtension::NormalizedHealthLeft.unsubscribe(this);
        GpUiManager::OnRobotDied.unsubscribe(this);
    }

    // Writes the fields directly, so nothing is reported and no warning starts. A test that wants
    // the HUD to react follows it with ApplyDamage or AddHealth.
    void setHealth(float left, float total = 100) {
        health->healthLeft = left;
        health->totalHealth = total;
    }
    // Compares starts with stops over the whole journal: one start and no stop is 1 > 0, and after
    // the stop 1 > 1 is false. A stop without a start would hide the next start.
    bool beeping() const { return cues("PlayWarningBeepSound", true) > cues("PlayWarningBeepSound", false); }

    GameObject* robot = nullptr;
    HeroControllerExtension* health = nullptr;
    AudioSource* metal = nullptr;
    std::vector<float> reports;
    int deaths = 0;
};

struct HitCase {
    const char* name;
    float left, damage;
    float expectedLeft, reported;
    bool glow, died;
};
class RobotHit : public RobotHealth, public ::testing::WithParamInterface<HitCase> {};

// An enemy's hit reaches the robot through the manager; the HUD reads the fraction back.
TEST_P(RobotHit, ReportsTheFractionAndTheHudReactsToIt) {
    const HitCase& c = GetParam();
    setHealth(c.left);
    manager->ConsumePlayerHealth(c.damage);
    EXPECT_FLOAT_EQ(health->healthLeft, c.expectedLeft);
    // Asserted, because reports[0] is read next. It also shows that waking the manager reported
    // nothing by itself.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0], c.reported, 1e-6f);
    EXPECT_NEAR(hud->healthBarFiller->fillAmount(), c.reported, 1e-6f);
    EXPECT_EQ(glow->activeSelf(), c.glow);
    // The beep goes with the glow. Both are off at zero, although zero is below the warning level,
    // because a dead robot needs no warning.
    EXPECT_EQ(beeping(), c.glow);
    EXPECT_EQ(deaths, c.died ? 1 : 0);
    EXPECT_EQ(GameConstants::reasonOfFailure, c.died ? 1 : 0);
    EXPECT_EQ(cues("PlayHitSound"), 1) << "every hit rings, through the sound manager";
}

// The low limit is inclusive: 30 - 10 leaves 20 of 100, and 0.2 already glows. The overkill row
// would give 25 - 40 = -15, which must be held at 0.
INSTANTIATE_TEST_SUITE_P(
    Damage, RobotHit,
    ::testing::Values(HitCase{"HealthyHit", 100, 10, 90, 0.9f, false, false},
                      HitCase{"LowHitStartsTheWarning", 25, 10, 15, 0.15f, true, false},
                      HitCase{"AFifthLeftIsLow", 30, 10, 20, 0.2f, true, false},
                      HitCase{"KillingHitStopsAtNought", 25, 40, 0, 0.0f, false, true},
                      HitCase{"ExactlyAllThatIsLeft", 10, 10, 0, 0.0f, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A rider's shot at the bike is not a hit on the robot put away behind it: out of sight, its
// health could run out and its death scene play where it was left.
TEST_F(RobotHealth, HitsWhileAVehicleIsOnScreenLeaveTheHiddenRobotAlone) {
    GameObject* bike = scene->createObject("Bike");
    manager->groundBike = bike;
    setHealth(25);
    robot->setActive(false);
    manager->ConsumePlayerHealth(40);
    EXPECT_FLOAT_EQ(health->healthLeft, 25);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(deaths, 0);

    // groundBike stays set and only the bike's active state changes, so a vehicle that is merely
    // assigned must not shield the robot.
    robot->setActive(true);
    bike->setActive(false);
    manager->ConsumePlayerHealth(10);
    EXPECT_FLOAT_EQ(health->healthLeft, 15) << "on foot again, the robot takes its hits";
}

TEST_F(RobotHealth, HitsAfterTheAttemptHasEndedChangeNothing) {
    for (bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "level complete" : "level failed");
        // Both flags are written on each pass, so the first outcome does not linger into the
        // second.
        GameConstants::levelComplete = complete;
        GameConstants::levelFailed = !complete;
        setHealth(25);
        health->ApplyDamage(40);
        EXPECT_FLOAT_EQ(health->healthLeft, 25);
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(cues("PlayHitSound"), 0);
        EXPECT_EQ(deaths, 0);
    }
}

TEST_F(RobotHealth, RestoringStopsAtFullAndEndsTheWarning) {
    setHealth(15);
    // A hit of nothing leaves 15 of 100 as it is but still reports it, which is what raises the
    // warning.
    health->ApplyDamage(0);
    ASSERT_TRUE(GameConstants::isShowingWarning);
    health->AddHealth(10);
    EXPECT_FLOAT_EQ(health->healthLeft, 25);
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_FALSE(GameConstants::isShowingWarning);
    EXPECT_FALSE(beeping());

    // 95 + 10 would be 105; the cap keeps it at 100 and the reported fraction at 1.
    setHealth(95);
    health->AddHealth(10);
    EXPECT_FLOAT_EQ(health->healthLeft, 100);
    EXPECT_FLOAT_EQ(reports.back(), 1.0f);
}

TEST_F(RobotHealth, TheBeepStartsOnceAndStopsTenSecondsAfterTheFirstLowReport) {
    setHealth(20);
    health->ApplyDamage(5);
    seconds(1);
    health->ApplyDamage(5);
    EXPECT_EQ(cues("PlayWarningBeepSound", true), 1);
    // 1 + 8.9 puts this 9.9 s after the first low report, and the next step 10.1 s. Had the second
    // hit restarted the timer, the beep would last until 11 s.
    seconds(8.9);
    EXPECT_TRUE(beeping());
    seconds(0.2);
    EXPECT_FALSE(beeping());
    EXPECT_TRUE(GameConstants::isShowingWarning) << "the warning stays on after the beep";
    health->ApplyDamage(1);
    EXPECT_EQ(cues("PlayWarningBeepSound", true), 1) << "not restarted until cancelled";
}

// A warning cancelled and raised again beeps its full ten seconds, whatever the earlier one left.
TEST_F(RobotHealth, ASecondWarningIsNotCutShortByTheFirstOnesTimer) {
    setHealth(15);
    health->ApplyDamage(0);
    seconds(3);
    health->AddHealth(50);
    EXPECT_FALSE(beeping());
    seconds(2);
    health->ApplyDamage(50);
    EXPECT_TRUE(beeping());
    // The second warning began at 5 s. A timer left over from the first would go off at 10 s,
    // inside this wait, and silence it.
    seconds(7);
    EXPECT_TRUE(beeping()) << "12 s after the first warning, 7 s into this one";
    seconds(3.1);
    EXPECT_FALSE(beeping());
}

TEST_F(RobotHealth, CancellingTheWarningPutsTheChosenRobotsTexturesBack) {
    auto tex = [](const char* name) {
        auto t = std::make_shared<Texture>(1, 1);
        t->name = name;
        return t;
    };
    manager->robotBodyTexture = {tex("body0"), tex("body1")};
    manager->bikeTexture = {tex("bike0"), tex("bike1")};
    manager->robotBody = std::make_shared<Material>();
    manager->bikeMat = std::make_shared<Material>();
    // Index 1 rather than 0, so that code which just took the first texture would fail.
    GameConstants::currentRobot = 1;
    manager->CancelWarning();
    EXPECT_EQ(manager->robotBody->mainTexture->name, "body1");
    EXPECT_EQ(manager->bikeMat->mainTexture->name, "bike1");
}

TEST_F(RobotHealth, DeathLeavesTheWreckWhereTheRobotStoodAndFailsTheLevelFourSecondsLater) {
    flares->setActive(true);
    setHealth(10);
    health->ApplyDamage(30);
    EXPECT_FALSE(robot->activeSelf());
    ASSERT_TRUE(deathScene->activeSelf());
    EXPECT_NEAR(glm::distance(deathScene->transform().position(), glm::vec3(30, 0, -12)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(deathScene->transform().forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-4f);
    EXPECT_EQ(cues("PlaySparkSound", true), 1);
    EXPECT_EQ(cues("PlayRobotDeathSound"), 1);

    // The flares go out at 3 s: this is 2.95 s after death and the next step 3.05 s. The level
    // fails at 4 s, bracketed the same way by 3.95 s and 4.05 s.
    seconds(2.95);
    EXPECT_TRUE(flares->activeSelf());
    seconds(0.1);
    EXPECT_FALSE(flares->activeSelf());
    EXPECT_EQ(cues("PlaySparkSound", false), 1);
    EXPECT_EQ(cues("PlayRobotOffSound", true), 1) << "the robot powers down";
    EXPECT_FALSE(GameConstants::levelFailed);

    seconds(0.9);
    EXPECT_FALSE(GameConstants::levelFailed);
    seconds(0.1);
    EXPECT_TRUE(GameConstants::levelFailed);
    EXPECT_EQ(cues("PlayRobotOffSound", false), 1);
    EXPECT_EQ(cues("PlayLevelFailSound"), 1);
    seconds(2.5);
    EXPECT_TRUE(failDialog->activeSelf());
    EXPECT_TRUE(hud->reasonsOfLevelFail[1]->activeSelf()) << "destroyed, not out of time";
    EXPECT_FALSE(hud->reasonsOfLevelFail[0]->activeSelf());
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(cues("PlaySparkSound", true), 1) << "one death";
}

TEST_F(RobotHealth, TheDeathSequenceStandsStillWhileTheGameIsPaused) {
    setHealth(5);
    health->ApplyDamage(5);
    Time::setTimeScale(0.0f);
    // Long enough for the whole sequence to finish if it ignored the time scale.
    seconds(10);
    EXPECT_TRUE(flares->activeSelf());
    EXPECT_FALSE(GameConstants::levelFailed);
    Time::setTimeScale(1.0f);
    // The full four seconds are still to run, since none of them passed during the pause.
    seconds(4.1);
    EXPECT_TRUE(GameConstants::levelFailed);
}

} // namespace
} // namespace iw::game

/*
 * Raises kill and rocket events by hand and checks what CombatFeedback does with the camera and
 * the global time scale. A kill shakes the camera and, if the clock runs at exactly 1, dips it to
 * hitStopScale for a moment; other code may change the scale meanwhile, and the feedback must then
 * leave that value alone. The last test deals damage to a robot and reads the level of its hit
 * flash.
 */
#include "game/gameplay/CombatFeedback.h"
#include "game/gameplay/HeroControllerExtension.h"
#include "game/gameplay/HomingMissile_Launcher.h"
#include "game/core/GameConstants.h"

#include "engine/render/MeshRenderer.h"
#include "kits/effects/HitFlash.h"

#include "kits/camera_shake/CameraShake.h"
#include "kits/enemy/EnemyDamage.h"
#include "tests/engine/core/Fixture.h"

namespace iw::game {
namespace {

// The feedback with one camera that shakes; a kill or a strike is raised as the kits raise it.
class Feedback : public test::EngineTest {
protected:
    Feedback() {
        camera = scene->createObject("Camera")->addComponent<CameraShake>();
        feedback = scene->createObject("Feedback")->addComponent<CombatFeedback>();
        feedback->cameras = {camera};
        // The camera list is filled before this first frame, so events reach a feedback that is
        // already set up and running.
        frames(1);
    }
    // The time scale is global and some cases end with it at 0.3 or 0.00001, which would slow down
    // whatever test comes next.
    ~Feedback() override { Time::setTimeScale(1.0f); }

    CameraShake* camera = nullptr;
    CombatFeedback* feedback = nullptr;
};

struct StopCase {
    const char* name;
    float scaleBefore;   // what the game ran at when the kill came
    float scaleMeanwhile; // set by someone else during the stop; < 0 for nobody
    float scaleAfter;
};

class HitStop : public Feedback, public ::testing::WithParamInterface<StopCase> {};

// Trace of the slow motion row: the kill takes 1.0 down to hitStopScale, someone sets 0.3, and
// when the stop ends the scale is no longer the feedback's own, so 0.3 stays.
TEST_P(HitStop, DipsOnlyANormalClockAndPutsBackOnlyItsOwnScale) {
    const StopCase& c = GetParam();
    Time::setTimeScale(c.scaleBefore);
    kits::EnemyDamage::EnemyKilled.raise();
    EXPECT_TRUE(camera->isShaking()) << "the camera shakes whatever the clock";
    EXPECT_FLOAT_EQ(Time::timeScale(), c.scaleBefore == 1.0f ? feedback->hitStopScale : c.scaleBefore);
    if (c.scaleMeanwhile >= 0.0f) Time::setTimeScale(c.scaleMeanwhile);
    // Long enough for the stop to have run out, as the last check confirms.
    seconds(0.2);
    EXPECT_FLOAT_EQ(Time::timeScale(), c.scaleAfter);
    EXPECT_FALSE(feedback->hitStopping());
}

INSTANTIATE_TEST_SUITE_P(
    Combat, HitStop,
    ::testing::Values(StopCase{"AKillInPlay", 1.0f, -1.0f, 1.0f},
                      StopCase{"TheLastKillsSlowMotionStands", 1.0f, 0.3f, 0.3f},
                      StopCase{"PausedMeanwhile", 1.0f, 0.00001f, 0.00001f},
                      StopCase{"AKillInSlowMotionAddsNoStop", 0.3f, -1.0f, 0.3f}),
    [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

TEST_F(Feedback, AnAdvertHoldingTimeWhenTheStopEndsStillGetsBackToFullSpeed) {
    kits::EnemyDamage::EnemyKilled.raise();
    // Putting 1 back at the end of the stop would break the hold, so the scale has to stay 0. The
    // advert then returns the dipped scale it found, and the feedback must still recognise it and
    // lift it to 1.
    Time::setTimeScale(0.0f); // held; the advert hands back what it found when it closes
    seconds(0.3);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    Time::setTimeScale(feedback->hitStopScale);
    frames(2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(Feedback, SwitchedOffMidStopItLeavesTheClockRunning) {
    HomingMissile_Launcher::RocketFired.raise(nullptr, nullptr);
    ASSERT_TRUE(feedback->hitStopping());
    // No frame runs after this, so the scale has to be restored by the switching off itself, not
    // by a later update.
    feedback->gameObject().setActive(false);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(Feedback, AHiddenCameraIsNotShaken) {
    camera->gameObject().setActive(false);
    kits::EnemyDamage::EnemyKilled.raise();
    camera->gameObject().setActive(true);
    EXPECT_FALSE(camera->isShaking());
}

TEST_F(Feedback, TheRobotFlashesForEveryHitUntilTheAttemptIsDecided) {
    GameConstants::resetForTests();
    GameObject* robot = scene->createObject("Robot");
    scene->createObject("Body", robot)->addComponent<MeshRenderer>();
    auto* health = robot->addComponent<HeroControllerExtension>();
    auto* flash = robot->addComponent<kits::HitFlash>();
    health->ApplyDamage(5);
    EXPECT_FLOAT_EQ(flash->level(), 1.0f);
    // Lets the first flash die down; otherwise the level of 0 below could not show that the second
    // hit was ignored.
    seconds(0.5);
    GameConstants::levelComplete = true;
    health->ApplyDamage(5);
    EXPECT_FLOAT_EQ(flash->level(), 0.0f) << "a frozen robot takes no hits";
    GameConstants::resetForTests();
}

} // namespace
} // namespace iw::game

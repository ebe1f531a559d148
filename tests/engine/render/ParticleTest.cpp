/*
 * Runs particle systems through whole simulated frames and checks how many particles live, where
 * they are and how they look. The fixture hands out a silenced system; a test then sets the fields
 * it cares about, calls play and steps frames. Expected counts rest on 60 frames to the second, so
 * a rate of 30 over 30 frames gives 15. Preset tests suspend activation while they set fields, so
 * that the preset is applied to values already in place. The density test changes process-wide
 * graphics settings and puts them back itself.
 */
#include "SceneFixture.h"
#include "engine/core/Log.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/ParticleSystem.h"

namespace iw {
namespace {

class Particles : public test::SceneTest {
protected:
    // Adding the component comes before playOnAwake can be cleared, so stop(true) also ends and
    // empties whatever may have started. With a rate of zero nothing spawns until a test asks for
    // it, and the fixed seed makes random draws repeat from run to run.
    ParticleSystem* system(bool play = false) {
        auto* ps = object("Fx", {0, 0, 0})->addComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->stop(true);
        ps->lifetime = {1.0f, 1.0f};
        ps->rateOverTime = 0.0f;
        ps->seed = 7;
        if (play) ps->play();
        return ps;
    }
};

TEST_F(Particles, ContinuousRateKeepsRateTimesLifetimeAlive) {
    ParticleSystem* ps = system();
    ps->rateOverTime = 30.0f;
    ps->play();
    frames(30);
    EXPECT_NEAR(static_cast<double>(ps->particleCount()), 15.0, 1.0);
    // 180 frames are 3 seconds by now, but each particle lives for one, so births and deaths
    // balance at 30 × 1.
    frames(150);
    EXPECT_NEAR(static_cast<double>(ps->particleCount()), 30.0, 1.0) << "steady state after one lifetime";
}

TEST_F(Particles, BurstsEmitTheirCountOncePerCycle) {
    struct Case {
        const char* what;
        bool looping;
        float duration;
        int frames;
        size_t alive;
    } cases[] = {
        {"a burst at 0 appears on the first frame", false, 1.0f, 1, 40},
        {"particles end with their lifetime", false, 1.0f, 62, 0},
        {"a one-shot does not repeat", false, 0.5f, 120, 0},
        {"a looping burst repeats each cycle", true, 0.5f, 45, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSystem* ps = system();
        ps->looping = c.looping;
        ps->duration = c.duration;
        ps->lifetime = {0.4f, 0.4f};
        // This compares pointers, not text. It works because c refers to an element of cases
        // itself, so just the second row gets the longer life.
        if (c.what == cases[1].what) ps->lifetime = {1.0f, 1.0f};
        ps->bursts = {{0.0f, 40.0f}};
        ps->play();
        frames(c.frames);
        EXPECT_EQ(ps->particleCount(), c.alive);
        scene->destroy(&ps->gameObject());
        frames(1);
    }
}

TEST_F(Particles, StopEndsEmissionAndLetsParticlesRunOut) {
    ParticleSystem* ps = system();
    ps->rateOverTime = 60.0f;
    ps->play();
    frames(30);
    size_t before = ps->particleCount();
    ASSERT_GT(before, 20u);
    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    frames(1);
    EXPECT_LE(ps->particleCount(), before) << "no new particles";
    EXPECT_TRUE(ps->isAlive());
    // With the frame above this makes 62 frames since the stop, more than the one-second life, so
    // even the youngest particle has expired. isPlaying drops at the stop itself, while isAlive
    // holds until the last particle is gone.
    frames(61);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isAlive());

    ps->play();
    frames(10);
    ps->stop(true);
    EXPECT_EQ(ps->particleCount(), 0u) << "stop with clear removes them at once";
}

TEST_F(Particles, EmissionSwitchPausesSpawningOnly) {
    ParticleSystem* ps = system();
    ps->rateOverTime = 60.0f;
    ps->play();
    frames(10);
    ps->setEmissionEnabled(false);
    size_t n = ps->particleCount();
    // Only 20 frames have passed since play, a third of a lifetime, so none has died and an
    // unchanged count shows that spawning alone has paused.
    frames(10);
    EXPECT_EQ(ps->particleCount(), n);
    EXPECT_TRUE(ps->isPlaying());
    ps->setEmissionEnabled(true);
    frames(10);
    EXPECT_GT(ps->particleCount(), n);
}

TEST_F(Particles, StandStillAtTimeScaleZero) {
    ParticleSystem* ps = system();
    ps->rateOverTime = 60.0f;
    // Particles need some speed here, or an unchanged position would prove nothing about stopped
    // time.
    ps->speed = {5.0f, 5.0f};
    ps->play();
    frames(10);
    size_t n = ps->particleCount();
    glm::vec3 p = ps->particles().front().position;
    Time::setTimeScale(0.0f);
    frames(60);
    EXPECT_EQ(ps->particleCount(), n);
    EXPECT_EQ(ps->particles().front().position, p);
}

TEST_F(Particles, CountIsCappedByMaxParticles) {
    ParticleSystem* ps = system();
    ps->maxParticles = 25;
    ps->bursts = {{0.0f, 100.0f}};
    ps->play();
    frames(1);
    EXPECT_EQ(ps->particleCount(), 25u);
}

TEST_F(Particles, DeactivatingClearsAndReactivatingPlaysAgain) {
    ParticleSystem* ps = system();
    // The helper switched this off; it has to be on again for the reactivation below to start the
    // burst without a call to play.
    ps->playOnAwake = true;
    ps->bursts = {{0.0f, 10.0f}};
    ps->play();
    frames(2);
    ASSERT_EQ(ps->particleCount(), 10u);
    ps->gameObject().setActive(false);
    EXPECT_EQ(ps->particleCount(), 0u);
    ps->gameObject().setActive(true);
    frames(1);
    EXPECT_EQ(ps->particleCount(), 10u) << "the landing dust bursts on every activation";
}

TEST_F(Particles, WorldSpaceParticlesStayBehindAMovingEmitterLocalOnesFollow) {
    for (bool world : {true, false}) {
        SCOPED_TRACE(world ? "world" : "local");
        ParticleSystem* ps = system();
        ps->worldSpace = world;
        // Zero speed and a point shape put the particle exactly at the emitter, so any offset seen
        // later comes from moving the emitter.
        ps->speed = {0.0f, 0.0f};
        ps->shape = ParticleSystem::Point;
        ps->bursts = {{0.0f, 1.0f}};
        ps->play();
        frames(1);
        ps->transform().setPosition({10, 0, 0});
        frames(1);
        glm::vec3 p = ps->particles().front().position;
        // Local particles are stored relative to the emitter and need its transform to be placed
        // in the world; world-space ones already hold world positions.
        glm::vec3 shown = world ? p : ps->transform().transformPoint(p);
        EXPECT_NEAR(shown.x, world ? 0.0f : 10.0f, 1e-4f);
        scene->destroy(&ps->gameObject());
        frames(1);
    }
}

TEST_F(Particles, ColourAndSizeFollowTheirLife) {
    ParticleSystem* ps = system();
    ps->colorStart = {1, 0, 0, 1};
    ps->colorEnd = {0, 0, 1, 0};
    ps->size = {2.0f, 2.0f};
    ps->sizeOverLife = {1.0f, 0.0f};
    ps->bursts = {{0.0f, 1.0f}};
    ps->play();
    frames(1);
    frames(30); // half of the one-second life
    const Particle& p = ps->particles().front();
    Color c = ps->colorOf(p);
    // Halfway through life red falls from 1 to 0.5 and size from 2 to 1. One frame is about 0.017
    // of this life, so the tolerances allow for being a frame off: 0.02 for colours and 0.04 for a
    // size that changes twice as fast.
    EXPECT_NEAR(c.r, 0.5f, 0.02f);
    EXPECT_NEAR(c.b, 0.5f, 0.02f);
    EXPECT_NEAR(c.a, 0.5f, 0.02f);
    EXPECT_NEAR(ps->sizeOf(p), 1.0f, 0.04f);
}

TEST_F(Particles, EveryPresetEmitsWithinASecond) {
    for (const std::string& name : ParticleSystem::presetNames()) {
        SCOPED_TRACE(name);
        auto* ps = object(name)->addComponent<ParticleSystem>();
        ASSERT_TRUE(ps->applyPreset(name));
        ps->play();
        bool emitted = false;
        for (int i = 0; i < 60 && !emitted; ++i) {
            frames(1);
            emitted = ps->particleCount() > 0;
        }
        EXPECT_TRUE(emitted);
    }
    ParticleSystem ps;
    EXPECT_FALSE(ps.applyPreset("confetti"));
}

TEST_F(Particles, APresetFillsOnlyTheFieldsADesignerLeftAtDefault) {
    scene->suspendActivation(); // as the scene loader sets fields before Awake
    auto* ps = object("Fire")->addComponent<ParticleSystem>();
    ps->preset = "fire";
    ps->size = {3.0f, 3.0f};
    scene->resumeActivation();
    // A second system with the same preset supplies the expected values, so tuning the preset does
    // not break this test.
    ParticleSystem fire;
    fire.applyPreset("fire");
    EXPECT_EQ(ps->size, glm::vec2(3.0f)) << "the designer's value wins";
    EXPECT_EQ(ps->rateOverTime, fire.rateOverTime);
    EXPECT_EQ(ps->colorStart, fire.colorStart);
    EXPECT_EQ(ps->direction, fire.direction);
}

TEST_F(Particles, AnUnknownPresetIsLoggedAndLeavesTheFields) {
    // Old lines are dropped first, so that a match below comes from this activation.
    log::clearLines();
    scene->suspendActivation();
    auto* ps = object("Odd")->addComponent<ParticleSystem>();
    ps->preset = "glitter";
    scene->resumeActivation();
    EXPECT_EQ(ps->rateOverTime, ParticleSystem().rateOverTime);
    bool logged = false;
    for (auto& l : log::lines()) logged |= l.find("glitter") != std::string::npos;
    EXPECT_TRUE(logged);
}


TEST_F(Particles, DensitySettingThinsRatesAndBurstsButNeverEmptiesABurst) {
    const GraphicsSettings saved = GraphicsSettings::current();
    struct Case {
        float density;
        float rate;
        float burst;
        size_t alive; // after half a second
        // Half density halves the rate: 60 × 0.5 × 0.5 s = 15. For bursts, 10 × 0.35 = 3.5 gives
        // 4, and 1 × 0.35 still gives 1. Only a density of zero removes a burst altogether.
        int tolerance;
    } cases[] = {
        {1.0f, 60.0f, 0.0f, 30, 1},
        {0.5f, 60.0f, 0.0f, 15, 1},
        {0.0f, 60.0f, 10.0f, 0, 0},
        {0.35f, 0.0f, 10.0f, 4, 0},
        {0.35f, 0.0f, 1.0f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "density " << c.density << ", rate " << c.rate << ", burst " << c.burst);
        GraphicsSettings gs = saved;
        gs.particleDensity = c.density;
        GraphicsSettings::set(gs);
        ParticleSystem* ps = system();
        ps->rateOverTime = c.rate;
        if (c.burst > 0) ps->bursts = {{0.0f, c.burst}};
        ps->play();
        frames(30);
        EXPECT_NEAR(static_cast<double>(ps->particleCount()), static_cast<double>(c.alive), c.tolerance);
        ps->gameObject().setActive(false);
    }
    // EXPECT checks do not leave the test when they fail, so the saved settings are put back in
    // that case too.
    GraphicsSettings::set(saved);
    ParticleSystem* ps = system(true);
    ps->emit(12);
    EXPECT_EQ(ps->particleCount(), 12u) << "an explicit emit is exact";
}

} // namespace
} // namespace iw

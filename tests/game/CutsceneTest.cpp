/*
 * Plays small hand-built scenes through the engine and checks when each cutscene script switches
 * its objects and, where it ends, itself. A test passes a builder to load, steps the clock with
 * run and reads the active flags with on. Delays follow game time, so a time scale of 0 holds a
 * cutscene where it is. Checks sit a little before and after a switch, because the frames are 0.01
 * s long.
 */
#include "game/cutscenes/CutScene1.h"
#include "game/cutscenes/CutScene2.h"
#include "game/cutscenes/CutScene5Script.h"
#include "game/cutscenes/CutSceneHandler.h"
#include "game/cutscenes/cutscene6Script.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <functional>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

// One cutscene object with a few switched objects, stepped at 100 frames per second.
class Cutscene : public GameTest {
protected:
    void load(std::function<void(Scene&)> build) {
        // The builder ignores the scene name and holds its own copy of build, so it does not
        // depend on the caller's argument staying alive.
        engine.setSceneBuilder([build](Scene& s, const std::string&) { build(s); });
        engine.loadSceneNow("GamePlay");
    }
    void run(double seconds) {
        // Adding 0.5 rounds to the nearest frame: 1.05 s gives 105 frames even if the product
        // lands just under 105.
        for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) engine.frame(0.01);
    }
    // The flag makes find return switched-off objects too, without which an object that went off
    // could not be asked about. The name must exist, as the result is used unchecked.
    bool on(const char* name) { return engine.scene().find(name, true)->activeSelf(); }
};

TEST_F(Cutscene, ZeroDelaySwitchesOffOnTheNextFrame) {
    load([](Scene& s) { s.createObject("Cut")->addComponent<CutScene1>()->delay = 0; });
    engine.frame(0.01);
    EXPECT_TRUE(on("Cut"));
    engine.frame(0.01);
    EXPECT_FALSE(on("Cut"));
}

TEST_F(Cutscene, CarBecomesAnimatedThenFlyingOnGameTimeAndPauseFreezesIt) {
    load([](Scene& s) {
        auto* c = s.createObject("Cut")->addComponent<CutScene5Script>();
        c->car_dummy = s.createObject("Dummy");
        c->car_animated = s.createObject("Animated");
        c->car_flying = s.createObject("Flying");
        c->car_animated->setActive(false);
        c->car_flying->setActive(false);
    });
    run(2.0);
    // Five seconds of frames pass at scale 0. Had they counted, the dummy would be long gone;
    // instead the run of 1.05 s below ends at 3.05 s of game time, just past the first switch.
    Time::setTimeScale(0); // paused: nothing moves on
    run(5.0);
    EXPECT_TRUE(on("Dummy"));
    Time::setTimeScale(1);
    run(1.05);
    EXPECT_TRUE(on("Animated"));
    EXPECT_FALSE(on("Dummy"));
    run(1.4);
    EXPECT_TRUE(on("Animated"));
    run(0.1); // 1.5 s of game time after the switch
    EXPECT_TRUE(on("Flying"));
    EXPECT_FALSE(on("Animated"));
    EXPECT_TRUE(on("Cut"));
    // Game time goes from 4.55 s to 7.6 s here, past the end of the cutscene about 3 s after the
    // car takes off.
    run(3.05);
    EXPECT_FALSE(on("Cut"));
}

TEST_F(Cutscene, TimelinesSwitchTheirObjectsAtTheirTimes) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> build;
        double switchAt;     // the objects change just after this
        const char* cameOn;
        const char* wentOff;
        double endsAt;       // < 0: the cutscene stays on
    };
    const Case cases[] = {
        {"robot after the car", [](Scene& s) {
             // The objects are named for what should happen to them, On and Off, so one loop can
             // check different scripts.
             auto* c = s.createObject("Cut")->addComponent<cutscene6Script>();
             c->car_dummy = s.createObject("Off");
             c->robo_animated = s.createObject("On");
             c->robo_animated->setActive(false);
         }, 4.0, "On", "Off", 7.0},
        {"robot after the jet", [](Scene& s) {
             auto* c = s.createObject("Cut")->addComponent<CutSceneHandler>();
             c->jet = s.createObject("Off");
             c->robotransform = s.createObject("On");
             c->robotransform->setActive(false);
         }, 5.0, "On", "Off", -1},
        {"enemies after the opening shot", [](Scene& s) {
             auto* c = s.createObject("Cut")->addComponent<CutScene2>();
             c->bike = s.createObject("Off");
             c->enemyspawner = s.createObject("On");
             c->cam = s.createObject("Cam");
             c->enemyspawner->setActive(false);
             c->cam->setActive(false);
             c->delay = 2;
         }, 6.0, "On", "Off", 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the clock is set back before each scene is loaded.
        Time::reset();
        load(c.build);
        run(c.switchAt - 0.05);
        EXPECT_FALSE(on(c.cameOn));
        EXPECT_TRUE(on(c.wentOff));
        run(0.1);
        EXPECT_TRUE(on(c.cameOn));
        EXPECT_FALSE(on(c.wentOff));
        if (c.endsAt < 0) {
            run(10);
            EXPECT_TRUE(on("Cut"));
        } else {
            // For the first row the checks fall at 3.95, 4.05, 6.95 and 7.05 s, on both sides of
            // the switch at 4 and the end at 7.
            run(c.endsAt - c.switchAt - 0.1);
            EXPECT_TRUE(on("Cut"));
            run(0.1);
            EXPECT_FALSE(on("Cut"));
        }
    }
}

TEST_F(Cutscene, StoppedByOthersItDoesNotRestartInTheSameLoad) {
    load([](Scene& s) { s.createObject("Cut")->addComponent<CutScene1>()->delay = 1; });
    run(0.5);
    engine.scene().find("Cut")->setActive(false);
    // Switching the object back on neither resumes nor restarts the delay of 1 s: after 3 s more
    // it is still on.
    engine.scene().find("Cut", true)->setActive(true);
    run(3);
    EXPECT_TRUE(on("Cut"));
}

// An empty slot in the scene breaks only its own step.
TEST_F(Cutscene, AnEmptySlotSkipsItsStep) {
    load([](Scene& s) {
        auto* c = s.createObject("Cut")->addComponent<CutScene5Script>();
        // The animated and flying cars stay unset. The dummy must still go off and the cutscene
        // still end, which with all slots filled happens before 8 s.
        c->car_dummy = s.createObject("Dummy");
    });
    run(8);
    EXPECT_FALSE(on("Dummy"));
    EXPECT_FALSE(on("Cut"));
}

} // namespace
} // namespace iw::game

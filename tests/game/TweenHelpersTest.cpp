/*
 * Steps tween components at 100 frames a second and compares position, scale, alpha and rotation
 * at known times. An object is made inactive, given its settings and then activated, which puts it
 * at its start values and sets its tweens going. Waits run a little past the nominal end, so that
 * rounding in the last frame does not decide a check. Two tests set the time scale to 0 to tell
 * components that run on real time from those that run on game time.
 */
#include "game/cutscenes/CutsceneTweener.h"
#include "game/cutscenes/PathTweener.h"
#include "game/cutscenes/ScaleTween.h"
#include "game/cutscenes/TweenManager.h"
#include "game/cutscenes/TweenManager3D.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <functional>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

// Objects are built inactive, set up by the test, then enabled; 100 frames per second.
class TweenHelpers : public GameTest {
protected:
    TweenHelpers() {
        engine.setSceneBuilder([](Scene&, const std::string&) {});
        engine.loadSceneNow("GamePlay");
    }
    GameObject* make(const char* name) {
        GameObject* o = engine.scene().createObject(name);
        o->setActive(false);
        return o;
    }
    void run(double seconds) {
        // Adding 0.5 rounds to the nearest frame. A product that lands just under a whole number,
        // such as 0.29 * 100, would otherwise lose one.
        for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) engine.frame(0.01);
    }
    TweenSystem tweens{engine};
};

TEST_F(TweenHelpers, DefaultSlideRunsOnYOnRealTimeWhilePaused) {
    GameObject* o = make("Dialog");
    auto* rt = o->addComponent<ui::RectTransform>();
    // The x of 30 has to survive, while the y of 999 must give way to startY as soon as the object
    // is activated.
    rt->anchoredPosition = {30, 999};
    auto* tm = o->addComponent<TweenManager>();
    tm->startY = -500;
    tm->endY = 100;
    Time::setTimeScale(0);
    o->setActive(true);
    EXPECT_EQ(rt->anchoredPosition, glm::vec2(30, -500));
    run(0.5);
    // Half of the 600 units from -500 to 100 gives -200. The tolerance of 1 is less than the 6
    // units covered in a frame, so the timing is checked to the frame.
    EXPECT_NEAR(rt->anchoredPosition.y, -200, 1.0); // linear
    run(0.6);
    EXPECT_EQ(rt->anchoredPosition, glm::vec2(30, 100));
    EXPECT_EQ(o->transform().localScale(), glm::vec3(1));
}

TEST_F(TweenHelpers, ScalePopShakesAtTheEndButALoopingPopNeverDoes) {
    struct Case {
        bool loop;
        bool shakes;
    };
    for (Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.loop);
        GameObject* o = make("Pop");
        auto* rt = o->addComponent<ui::RectTransform>();
        auto* tm = o->addComponent<TweenManager>();
        tm->isPosition = false;
        tm->isScale = true;
        tm->isScaleLoop = c.loop;
        tm->isShake = true;
        tm->strength = 20;
        tm->shakeDuration = 2;
        o->setActive(true);
        EXPECT_EQ(o->transform().localScale(), glm::vec3(2));
        run(1.02);
        // At 1.02 s the looping pop is already on its way back from 1 to 2, so the exact scale is
        // checked for the single pop.
        if (!c.loop) {
            EXPECT_EQ(o->transform().localScale(), glm::vec3(1));
        }
        // Keeps the largest offset of 100 single frames, since a shake passes through its rest
        // position and one sample could catch it there.
        float moved = 0;
        for (int i = 0; i < 100; ++i) {
            run(0.01);
            moved = std::max(moved, glm::length(rt->anchoredPosition));
        }
        EXPECT_EQ(moved > 1.0f, c.shakes);
        if (c.loop) {
            EXPECT_NEAR(o->transform().localScale().x, 2.0f, 0.1f); // yoyo: back at 2 after 2 s
        }
    }
}

TEST_F(TweenHelpers, ReEnablingRestartsFromTheStartValues) {
    GameObject* o = make("Dialog");
    auto* rt = o->addComponent<ui::RectTransform>();
    auto* tm = o->addComponent<TweenManager>();
    tm->startY = 0;
    tm->endY = 100;
    o->setActive(true);
    run(0.5);
    // Stopped about halfway, near y = 50, so a slide that resumed instead of restarting would show
    // at the next check.
    o->setActive(false);
    o->setActive(true);
    EXPECT_EQ(rt->anchoredPosition.y, 0);
    run(1.1);
    EXPECT_EQ(rt->anchoredPosition.y, 100); // the first slide was killed, not left fighting
}

TEST_F(TweenHelpers, FadesTheElementAndItsChildren) {
    GameObject* o = make("Panel");
    o->addComponent<ui::RectTransform>();
    auto* own = o->addComponent<ui::Image>();
    GameObject* child = engine.scene().createObject("Child");
    // The child is attached before the panel is activated, so it is in place when the fade begins.
    child->transform().setParent(&o->transform());
    auto* img = child->addComponent<ui::Image>();
    auto* tm = o->addComponent<TweenManager>();
    tm->isPosition = false;
    tm->isFade = true;
    o->setActive(true);
    EXPECT_EQ(own->color.a, 1.0f);
    run(1.05);
    EXPECT_EQ(own->color.a, 0.0f);
    EXPECT_EQ(img->color.a, 0.0f);
}

TEST_F(TweenHelpers, TweenManager3DMovesOnlyTheFlaggedAxesOnGameTime) {
    GameObject* o = make("Prop");
    o->transform().setLocalPosition({5, 6, 7});
    auto* tm = o->addComponent<TweenManager3D>();
    // No other axis setting is touched. With z off only y runs: x keeps its 5 and z its 7 from
    // start to end.
    tm->isZ = false;
    tm->startY = 0;
    tm->endY = 10;
    tm->isScale = true;
    o->setActive(true);
    EXPECT_EQ(o->transform().localPosition(), glm::vec3(5, 0, 7));
    Time::setTimeScale(0);
    // A full second of frames at time scale 0 must leave y at its start value, where the
    // TweenManager above slides on.
    run(1);
    EXPECT_EQ(o->transform().localPosition(), glm::vec3(5, 0, 7));
    Time::setTimeScale(1);
    run(1.05);
    EXPECT_EQ(o->transform().localPosition(), glm::vec3(5, 10, 7));
    EXPECT_EQ(o->transform().localScale(), glm::vec3(1));
}

TEST_F(TweenHelpers, ScaleTweenLeavesZAtZero) {
    GameObject* o = make("Badge");
    auto* st = o->addComponent<ScaleTween>();
    st->isX = true;
    st->startX = 1;
    st->endX = 2;
    st->isLoop = false;
    o->setActive(true);
    EXPECT_EQ(o->transform().localScale(), glm::vec3(1, 1, 0));
    // Run past the end of the tween, which must stay at endX because isLoop is off.
    run(2.05);
    EXPECT_EQ(o->transform().localScale(), glm::vec3(2, 1, 0));
}

TEST_F(TweenHelpers, PathMovesAndTurnsWithGrowingPauses) {
    GameObject* o = make("Walker");
    auto* pt = o->addComponent<PathTweener>();
    const glm::vec3 points[] = {{10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    // Waypoints face 90, 180 and 270 degrees. The pauses grow with the index: none before the
    // first turn and 1 s after it, then 1 s and 2 s, then 2 s before the last turn.
    for (int i = 0; i < 3; ++i) {
        GameObject* p = engine.scene().createObject("P" + std::to_string(i));
        p->transform().setPosition(points[i]);
        p->transform().setEulerAngles({0, 90.0f * (i + 1), 0});
        pt->pathTransforms.emplace_back(p);
    }
    o->setActive(true);
    // d = 1: moves at 0-1, 3-4, 8-9; turns at 1-2, 5-6, 11-12.
    run(1.02);
    EXPECT_NEAR(glm::distance(o->transform().position(), points[0]), 0, 1e-3);
    run(1.98); // t = 3: still at waypoint 0, turned
    EXPECT_NEAR(glm::distance(o->transform().position(), points[0]), 0, 1e-3);
    EXPECT_NEAR(o->transform().eulerAngles().y, 90, 0.1);
    run(1.02); // t = 4
    EXPECT_NEAR(glm::distance(o->transform().position(), points[1]), 0, 1e-3);
    run(3.9); // t = 7.9: the third move has not started
    EXPECT_NEAR(glm::distance(o->transform().position(), points[1]), 0, 1e-3);
    // Brings the clock to 9.04 s, just past the end of the third move.
    run(1.12);
    EXPECT_NEAR(glm::distance(o->transform().position(), points[2]), 0, 1e-3);
    // At 12.14 s the last turn, due from 11 to 12 s, is over.
    run(3.1);
    EXPECT_NEAR(o->transform().eulerAngles().y, 270, 0.1);
}

TEST_F(TweenHelpers, FlyThroughLoopsItsLegsWithARealTimeHoldAndACut) {
    GameObject* cam = engine.scene().createObject("Cam");
    GameObject* o = make("FlyThrough");
    auto* ct = o->addComponent<CutsceneTweener>();
    ct->cameraObject = cam;
    auto point = [&](const char* name, float x) {
        GameObject* p = engine.scene().createObject(name);
        p->transform().setPosition({x, 50, 0});
        return p;
    };
    // The legs run from 0 to 10, 100 to 110 and 200 to 210, so the start of a leg lies far from
    // the end of the one before.
    for (int i = 0; i < 3; ++i) {
        TransitionTween leg;
        leg.startingTransform = point("S", 100.0f * i);
        leg.endingTransform = point("E", 100.0f * i + 10);
        leg.tweenDuration = 1;
        ct->CameraTransform.push_back(leg);
    }
    o->setActive(true);
    EXPECT_EQ(cam->transform().position().x, 0);
    run(1.02);
    EXPECT_NEAR(cam->transform().position().x, 10, 1e-3);
    EXPECT_EQ(ct->index, 1);
    // Each later leg: a 1 s hold at the last leg's end, then a cut to its own start.
    std::vector<std::pair<double, float>> cuts;
    float last = cam->transform().position().x;
    // 520 frames bring the clock to 6.22 s, enough for three cuts: a leg and its hold take 2 s, so
    // they fall near 2, 4 and 6 s.
    for (int i = 0; i < 520; ++i) {
        engine.frame(0.01);
        float x = cam->transform().position().x;
        // Travel within a leg is about 0.1 a frame, while a cut jumps 90, or 210 from the last leg
        // back to the first. A limit of 50 separates the two.
        if (std::abs(x - last) > 50) cuts.emplace_back(Time::time(), x);
        last = x;
    }
    ASSERT_EQ(cuts.size(), 3u);
    const float starts[] = {100, 200, 0};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(cuts[k].first, 2.0 * (k + 1), 0.1);
        EXPECT_NEAR(cuts[k].second, starts[k], 0.5);
    }
    EXPECT_EQ(ct->index, 0);
    // Measured against the whole running time, so the sky must keep turning through holds and
    // cuts.
    EXPECT_NEAR(ct->skyRotation, 0.4f * Time::time(), 1e-3);
}

} // namespace
} // namespace iw::game

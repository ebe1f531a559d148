/*
 * Drives tweens frame by frame at 60 frames a second and checks the values they write, the
 * callbacks they fire and how many stay active. A tween gets a getter and a setter, or an object's
 * Transform, and chained calls set its ease, delay, loops and callbacks. Time passes only through
 * frames() or seconds(), so a test can finish its setup before anything plays. The same calls
 * build the children of a Sequence, which plays them on its own timeline. Expected numbers follow
 * from the elapsed time, so adding or removing a frame step shifts the checks after it.
 */
#include "engine/tween/TweenSystem.h"
#include "tests/engine/core/Fixture.h"

#include <glm/gtx/norm.hpp>
#include <string>
#include <vector>

namespace iw::test {
namespace {

// GoogleTest builds a new fixture for each test, so value starts at 0 and no tween carries over
// from another test. Within one test both persist, and loops over cases have to reset them.
class TweenTest : public EngineTest {
protected:
    TweenSystem tweens{engine};
    float value = 0;

    // The getter supplies the start value and the setter receives each new one, both through this
    // fixture's value. The tween is returned by reference so that callers can go on configuring
    // the one the system runs.
    ValueTween<float>& tweenValue(float end, float duration) {
        return tweens.to<float>([this] { return value; }, [this](const float& v) { value = v; }, end, duration);
    }
};

struct EaseCase {
    Ease ease;
    // The eased value at progress 0.5. InQuad gives 0.5 * 0.5 = 0.25 and OutQuad gives 1 - 0.25 =
    // 0.75.
    float half;
};

TEST_F(TweenTest, EveryEaseStartsAtZeroPassesItsMidpointAndEndsAtOne) {
    // The In and Out rows of a family mirror each other, so their halves add up to 1: -0.0876975 +
    // 1.0876975 for Back. The InOut rows are 0.5 by the same symmetry. Back and Elastic leave the
    // range 0 to 1, so an eased value must not be clamped.
    const std::vector<EaseCase> cases = {
        {Ease::Linear, 0.5f},        {Ease::InSine, 0.292893f},   {Ease::OutSine, 0.707107f},
        {Ease::InOutSine, 0.5f},     {Ease::InQuad, 0.25f},       {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},     {Ease::InCubic, 0.125f},     {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},    {Ease::InQuart, 0.0625f},    {Ease::OutQuart, 0.9375f},
        {Ease::InOutQuart, 0.5f},    {Ease::InQuint, 0.03125f},   {Ease::OutQuint, 0.96875f},
        {Ease::InOutQuint, 0.5f},    {Ease::InExpo, 0.03125f},    {Ease::OutExpo, 0.96875f},
        {Ease::InOutExpo, 0.5f},     {Ease::InCirc, 0.133975f},   {Ease::OutCirc, 0.866025f},
        {Ease::InOutCirc, 0.5f},     {Ease::InBack, -0.0876975f}, {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},     {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
        {Ease::InOutElastic, 0.5f},  {Ease::InBounce, 0.234375f}, {Ease::OutBounce, 0.765625f},
        {Ease::InOutBounce, 0.5f},
    };
    // An ease added to the enum and counted in kEaseCount fails here until it gets a row.
    ASSERT_EQ(cases.size(), static_cast<size_t>(kEaseCount));
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(std::string(easeName(c.ease)));
        // The previous ease left value at 1, and a tween from 1 to 1 would show no curve.
        value = 0;
        bool done = false;
        tweenValue(1.0f, 1.0f).setEase(c.ease).onComplete([&] { done = true; });
        // A new tween already advances in the first frame after its creation, so progress is 1/60
        // here and not 0.
        frames(1);
        EXPECT_NEAR(value, evaluateEase(c.ease, 1.0f / 60.0f), 1e-5f);
        // 1 + 29 frames make 0.5 s, the midpoint.
        frames(29);
        EXPECT_NEAR(value, c.half, 1e-4f);
        EXPECT_FALSE(done);
        // The 60th frame reaches 1 s. The end value is met without the looser tolerance used on
        // the way, and the finished tween leaves the active count in that same frame.
        frames(30);
        EXPECT_FLOAT_EQ(value, 1.0f);
        EXPECT_TRUE(done);
        EXPECT_EQ(tweens.activeCount(), 0u);
    }
}

// Both "inOutSine" and "Yoyo" are accepted, so the case of the first letter does not matter. An
// unknown name throws FieldError and does not fall back to a default.
TEST_F(TweenTest, EaseNamesReadFromSceneDataAndUnknownNamesAreErrors) {
    Ease e = Ease::Linear;
    FieldTraits<Ease>::read(e, "inOutSine", nullptr);
    EXPECT_EQ(e, Ease::InOutSine);
    EXPECT_THROW(FieldTraits<Ease>::read(e, "Wobble", nullptr), FieldError);
    LoopType l = LoopType::Restart;
    FieldTraits<LoopType>::read(l, "Yoyo", nullptr);
    EXPECT_EQ(l, LoopType::Yoyo);
    EXPECT_THROW(FieldTraits<LoopType>::read(l, "PingPong", nullptr), FieldError);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndDelayHoldsTheStartValue) {
    value = 2;
    tweenValue(4.0f, 1.0f).setDelay(0.5f);
    frames(30);
    EXPECT_FLOAT_EQ(value, 2.0f);
    frames(30);
    // Half a second of the move has passed after the delay. OutQuad at 0.5 is 0.75, so value is 2
    // + 2 * 0.75 = 3.5.
    EXPECT_NEAR(value, 2.0f + 2.0f * 0.75f, 1e-4f);
}

// The getter must be read when movement begins, not when the tween is created. From 6 to 10, half
// way is 8; a start value of 0 stored at creation would give 5.
TEST_F(TweenTest, StartValueIsTakenWhenTheDelayEnds) {
    value = 0;
    tweenValue(10.0f, 1.0f).setEase(Ease::Linear).setDelay(0.5f);
    frames(15);
    value = 6; // someone else moves it during the delay
    frames(45);
    EXPECT_NEAR(value, 8.0f, 1e-3f);
}

// Usable as a marker because the loop cases move between 0 and 10 and never expect a negative
// value.
constexpr float kAtLoopEdge = -1.0f; // value on a loop boundary depends on rounding: not checked

struct LoopCase {
    const char* name;
    int loops;
    LoopType type;
    std::vector<float> everyQuarterSecond; // from 0.25 s on
    // Expected onStepComplete calls. The last pass counts too, so a single loop still gives 1.
    int steps;
};

TEST_F(TweenTest, LoopsRestartOrYoyoAndCompleteOnce) {
    const float E = kAtLoopEdge;
    const std::vector<LoopCase> cases = {
        {"once", 1, LoopType::Restart, {2.5f, 5.0f, 7.5f, 10.0f, 10.0f}, 1},
        {"restart twice", 2, LoopType::Restart, {2.5f, 5.0f, 7.5f, E, 2.5f, 5.0f, 7.5f, 10.0f, 10.0f}, 2},
        {"yoyo twice", 2, LoopType::Yoyo, {2.5f, 5.0f, 7.5f, E, 7.5f, 5.0f, 2.5f, 0.0f, 0.0f}, 2},
        {"yoyo three times", 3, LoopType::Yoyo, {2.5f, 5.0f, 7.5f, E, 7.5f, 5.0f, 2.5f, E, 2.5f, 5.0f, 7.5f, 10.0f}, 3},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        value = 0;
        int completes = 0, steps = 0;
        tweenValue(10.0f, 1.0f)
            .setEase(Ease::Linear)
            .setLoops(c.loops, c.type)
            .onStepComplete([&] { ++steps; })
            .onComplete([&] { ++completes; });
        // Entry i is the value after (i + 1) * 15 frames. In "yoyo twice", i = 4 is 1.25 s, a
        // quarter of the way back from 10, hence 7.5.
        for (size_t i = 0; i < c.everyQuarterSecond.size(); ++i) {
            frames(15);
            if (c.everyQuarterSecond[i] == kAtLoopEdge) continue;
            EXPECT_NEAR(value, c.everyQuarterSecond[i], 1e-3f) << "at " << 0.25 * static_cast<double>(i + 1) << " s";
        }
        // A further second past the end shows that onComplete does not fire again.
        frames(60);
        EXPECT_EQ(completes, 1);
        EXPECT_EQ(steps, c.steps);
        // The callbacks hold references to this round's counters, so no tween may outlive the
        // round.
        tweens.killAll();
    }
}

TEST_F(TweenTest, ForeverYoyoPulsesAndNeverCompletes) {
    value = 2;
    bool done = false;
    tweenValue(1.0f, 1.0f).setEase(Ease::Linear).setLoops(Tween::kForever, LoopType::Yoyo).onComplete([&] { done = true; });
    // Ten full passes bring value back to 2, and half of the eleventh takes it down to 1.5. One
    // second later it is half way through a return pass, which is 1.5 again.
    seconds(10.5);
    EXPECT_NEAR(value, 1.5f, 1e-3f);
    seconds(1.0);
    EXPECT_NEAR(value, 1.5f, 1e-3f);
    EXPECT_FALSE(done);
    EXPECT_EQ(tweens.activeCount(), 1u);
}

TEST_F(TweenTest, SequencePlaysAppendedJoinedIntervalsAndCallbacksInOrder) {
    GameObject* o = scene->createObject("Box");
    Transform& t = o->transform();
    std::vector<std::string> log;
    // The timeline is: move 0 to 1 s, scale joined at 0 and done by 0.5 s, interval to 1.5 s,
    // second move to 2.5 s, then the callback. Joining starts a child together with the last
    // appended one and adds no length here, so the duration is 1 + 0.5 + 1 = 2.5.
    Sequence& s = tweens.sequence();
    s.append(tweens.moveLocal(t, {1, 0, 0}, 1.0f).setEase(Ease::Linear).onComplete([&] { log.push_back("x"); }))
        .join(tweens.scale(t, 2.0f, 0.5f).setEase(Ease::Linear).onComplete([&] { log.push_back("scale"); }))
        .appendInterval(0.5f)
        .append(tweens.moveLocal(t, {1, 0, 3}, 1.0f).setEase(Ease::Linear).onComplete([&] { log.push_back("z"); }))
        .appendCallback([&] { log.push_back("callback"); });
    s.onComplete([&] { log.push_back("sequence"); });
    EXPECT_DOUBLE_EQ(s.duration(), 2.5);

    // The scale runs for half as long as the move, so at 0.25 s it is half way from 1 to 2 while
    // the move has done a quarter.
    seconds(0.25);
    EXPECT_NEAR(t.localPosition().x, 0.25f, 1e-3f);
    EXPECT_NEAR(t.localScale().x, 1.5f, 1e-3f);
    seconds(1.0); // 1.25 s: in the interval
    EXPECT_NEAR(t.localPosition().x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(t.localPosition().z, 0.0f);
    // Callbacks follow finishing time, not the order of the calls: the scale ends at 0.5 s, the
    // move at 1 s.
    EXPECT_EQ(log, (std::vector<std::string>{"scale", "x"}));
    seconds(0.75); // 2.0 s: halfway through the appended move, which started where the first ended
    EXPECT_NEAR(t.localPosition().z, 1.5f, 1e-3f);
    EXPECT_NEAR(t.localPosition().x, 1.0f, 1e-5f);
    seconds(0.5);
    // Three callbacks fall on 2.5 s. The child's own comes first, then the appended one, and the
    // sequence's completion last.
    EXPECT_EQ(log, (std::vector<std::string>{"scale", "x", "z", "callback", "sequence"}));
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, ChildDelayShiftsItOnTheTimelineAndInsertPlacesAtATime) {
    std::vector<std::string> log;
    Sequence& s = tweens.sequence();
    // The child's delay becomes part of the timeline, 0.5 + 1 = 1.5 s. The inserted callback takes
    // an absolute time and does not lengthen it.
    s.append(tweenValue(1.0f, 1.0f).setDelay(0.5f).onComplete([&] { log.push_back("delayed"); }))
        .insertCallback(0.25f, [&] { log.push_back("at 0.25"); });
    EXPECT_DOUBLE_EQ(s.duration(), 1.5);
    seconds(0.5);
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"at 0.25"}));
    seconds(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"at 0.25", "delayed"}));
}

TEST_F(TweenTest, YoyoSequenceReturnsToTheStartAndRestartReplaysCallbacks) {
    GameObject* o = scene->createObject("Box");
    Transform& t = o->transform();
    Sequence& yoyo = tweens.sequence();
    yoyo.append(tweens.moveLocal(t, {2, 0, 0}, 1.0f).setEase(Ease::Linear))
        .append(tweens.moveLocal(t, {2, 2, 0}, 1.0f).setEase(Ease::Linear));
    // One pass takes 2 s, so the return runs from 2 s to 4 s and plays the second move backwards
    // before the first. At 3.5 s the sequence stands where it was at 0.5 s: x = 1, y = 0.
    yoyo.setLoops(2, LoopType::Yoyo);
    seconds(2.0);
    EXPECT_NEAR(t.localPosition().y, 2.0f, 1e-4f);
    seconds(1.5); // halfway back along the first move
    EXPECT_NEAR(t.localPosition().x, 1.0f, 1e-3f);
    EXPECT_NEAR(t.localPosition().y, 0.0f, 1e-4f);
    seconds(1.0);
    EXPECT_NEAR(glm::length(t.localPosition()), 0.0f, 1e-4f);

    int calls = 0;
    Sequence& restart = tweens.sequence();
    restart.appendInterval(0.5f).appendCallback([&] { ++calls; }).appendInterval(0.5f);
    restart.setLoops(3);
    // The callback is due at 0.5, 1.5 and 2.5 s. The extra 0.1 s goes past the end at 3 s, where a
    // fourth call would show up.
    seconds(3.1);
    EXPECT_EQ(calls, 3);
}

TEST_F(TweenTest, GameTimeTweensFreezeAtPauseScaleWhileRealTimeOnesRun) {
    float game = 0, real = 0;
    tweens.to<float>([&] { return game; }, [&](const float& v) { game = v; }, 1.0f, 1.0f);
    bool realDone = false;
    tweens.to<float>([&] { return real; }, [&](const float& v) { real = v; }, 1.0f, 1.0f)
        .setRealTime()
        .onComplete([&] { realDone = true; });
    // Almost stopped, but not zero: one real second adds 0.00001 s of game time. With OutQuad that
    // moves game by about 0.00002, below the 0.0001 allowed.
    Time::setTimeScale(0.00001f);
    seconds(1.0);
    EXPECT_LT(game, 1e-4f);
    EXPECT_FLOAT_EQ(real, 1.0f);
    EXPECT_TRUE(realDone);
    // The scale is static state, and the game-time tween can finish only once it is back at 1.
    Time::setTimeScale(1.0f);
    seconds(1.0);
    EXPECT_NEAR(game, 1.0f, 1e-3f);
}

TEST_F(TweenTest, KillByTargetStopsItsTweensWithoutCompletingThem) {
    GameObject* a = scene->createObject("A");
    GameObject* b = scene->createObject("B");
    int completes = 0, kills = 0;
    tweens.moveLocal(a->transform(), {10, 0, 0}, 1.0f).onComplete([&] { ++completes; }).onKill([&] { ++kills; });
    tweens.scale(a->transform(), 3.0f, 1.0f).onComplete([&] { ++completes; });
    Sequence& s = tweens.sequence();
    s.append(tweens.rotateLocal(a->transform(), {0, 90, 0}, 1.0f));
    tweens.moveLocal(b->transform(), {10, 0, 0}, 1.0f).onComplete([&] { ++completes; });
    seconds(0.5);
    const glm::vec3 frozen = a->transform().localPosition();
    EXPECT_TRUE(tweens.isTweening(a));

    // Counts the move, the scale and the sequence that holds the rotation; a sequence is found
    // through its child's target. Only the move has an onKill, hence one kill callback.
    EXPECT_EQ(tweens.kill(a), 3);
    EXPECT_FALSE(tweens.isTweening(a));
    EXPECT_EQ(kills, 1);
    seconds(1.0);
    // Compared exactly, because a killed tween must not write even once more.
    EXPECT_EQ(a->transform().localPosition(), frozen);
    EXPECT_EQ(completes, 1); // only B's
    EXPECT_FLOAT_EQ(b->transform().localPosition().x, 10.0f);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
    GameObject* a = scene->createObject("A");
    bool done = false;
    tweens.moveLocal(a->transform(), {4, 0, 0}, 1.0f).onComplete([&] { done = true; });
    seconds(0.25);
    // The end value and onComplete must both arrive inside this call, since no frame runs before
    // the checks.
    tweens.kill(a, true);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(a->transform().localPosition().x, 4.0f);
}

TEST_F(TweenTest, TweenOfADestroyedObjectStopsSilently) {
    GameObject* a = scene->createObject("A");
    GameObject* b = scene->createObject("B");
    // Shared by three callbacks so that the total shows which ran: neither onComplete nor onKill
    // of the destroyed object's tween counts, and only the sequence's completion does.
    int calls = 0;
    tweens.moveLocal(a->transform(), {10, 0, 0}, 1.0f).onComplete([&] { ++calls; }).onKill([&] { ++calls; });
    Sequence& s = tweens.sequence();
    s.append(tweens.moveLocal(a->transform(), {0, 5, 0}, 0.5f)).append(tweens.moveLocal(b->transform(), {0, 5, 0}, 0.5f));
    s.onComplete([&] { ++calls; });
    seconds(0.25);
    scene->destroy(a);
    seconds(1.5);
    EXPECT_EQ(calls, 1); // the sequence carries on with its other child
    EXPECT_FLOAT_EQ(b->transform().localPosition().y, 5.0f);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

// From 10 to 350 degrees the short way is 20 degrees back through 0, so the halfway rotation is
// the identity. Blending the plain angles would pass through 180.
TEST_F(TweenTest, RotateTurnsTheShortestWay) {
    GameObject* o = scene->createObject("Turret");
    o->transform().setLocalEulerAngles({0, 10, 0});
    tweens.rotateLocal(o->transform(), {0, 350, 0}, 1.0f).setEase(Ease::Linear);
    seconds(0.5);
    EXPECT_NEAR(glm::length(glm::eulerAngles(o->transform().localRotation())), 0.0f, 1e-3f);
    seconds(0.5);
    EXPECT_NEAR(o->transform().localEulerAngles().y, 350.0f, 1e-2f);
}

TEST_F(TweenTest, WorldMoveReachesAWorldPointUnderAMovedParent) {
    GameObject* parent = scene->createObject("Parent");
    parent->transform().setLocalPosition({5, 0, 0});
    parent->transform().setLocalScale(glm::vec3(2));
    GameObject* child = scene->createObject("Child", parent);
    // The target is in world space. With the parent at x = 5 and scale 2, the child's local
    // position has to become (-2, 1, 1.5).
    tweens.move(child->transform(), {1, 2, 3}, 0.5f);
    seconds(0.5);
    EXPECT_LT(glm::distance(child->transform().position(), glm::vec3(1, 2, 3)), 1e-4f);
}

TEST_F(TweenTest, FadeChangesOnlyTheOpacity) {
    Color c{0.2f, 0.4f, 0.6f, 1.0f};
    // Getter and setter pass the whole colour, so the tween must hand back the red and blue it
    // read and change just the alpha.
    tweens.fade([&] { return c; }, [&](const Color& v) { c = v; }, 0.0f, 1.0f).setEase(Ease::Linear);
    seconds(0.5);
    EXPECT_NEAR(c.a, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(c.r, 0.2f);
    EXPECT_FLOAT_EQ(c.b, 0.6f);
}

TEST_F(TweenTest, ShakeStaysWithinStrengthMovesOffWholePixelsAndEndsAtTheOrigin) {
    glm::vec2 anchored{100, 50};
    ShakeSettings s;
    s.vibrato = 10;
    s.randomness = 90;
    tweens.shake<glm::vec2>([&] { return anchored; }, [&](const glm::vec2& v) { anchored = v; }, 1.0f, glm::vec2(20), s);
    float farthest = 0;
    bool fractional = false;
    // Stops one frame short of the end, because the last frame restores the origin and is checked
    // by itself.
    for (int i = 0; i < 59; ++i) {
        frames(1);
        glm::vec2 off = anchored - glm::vec2(100, 50);
        farthest = std::max(farthest, glm::length(off));
        // The origin has a whole x, so any fraction proves that the offset is not rounded to
        // pixels.
        fractional = fractional || anchored.x != std::round(anchored.x);
    }
    // Guards against a shake that hardly moves, which the upper limit alone would accept.
    EXPECT_GT(farthest, 2.0f);
    EXPECT_LE(farthest, 20.0f * 1.0001f);
    EXPECT_TRUE(fractional);
    frames(1);
    EXPECT_EQ(anchored, glm::vec2(100, 50));
}

TEST_F(TweenTest, DelayedCallAndTweensStartedFromCallbacksRunNextFrame) {
    int order = 0, delayedAt = 0;
    tweens.delayedCall(0.5f, [&] {
        delayedAt = ++order;
        // A tween of zero length reaches its end at its first update. Being created inside a
        // callback, it must wait for the next frame, so value is still 0 after the delayed call.
        tweenValue(1.0f, 0.0f);
    });
    seconds(0.5);
    EXPECT_EQ(delayedAt, 1);
    EXPECT_FLOAT_EQ(value, 0.0f);
    frames(1);
    EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST_F(TweenTest, LoadingASceneKillsEveryTween) {
    // Real time is chosen to show that ignoring the time scale does not spare a tween from the
    // scene change.
    tweenValue(1.0f, 1.0f).setRealTime();
    engine.loadSceneNow("next");
    EXPECT_EQ(tweens.activeCount(), 0u);
}

} // namespace
} // namespace iw::test

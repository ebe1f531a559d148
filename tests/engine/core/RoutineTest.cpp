/*
 * Checks when coroutines and calls delayed by name run, and what ends them. The component's
 * routines push a number into a shared list each time they pass a wait, so a test can read from
 * the list both when and in what order they resumed. A test starts routines with startCoroutine(),
 * moves time on with frames() or seconds(), and then looks at the list. The clock and its scale
 * are static state, so a test that loops over scales resets them for each case.
 */
#include "Fixture.h"

#include "engine/core/TypeRegistry.h"

#include <cmath>

namespace iw::test {
namespace {

class Runner : public Component {
public:
    // What a number means depends on the routine: everyFrame() stores frame numbers, and step()
    // stores the id it was given.
    std::vector<double> wakes; // real time at each resume
    int counter = 0;
    void Tick() { ++counter; }
    Routine waitGame(double s) {
        // The wait runs on game time but the wake is noted in real time, which lets a test measure
        // how the time scale stretches the wait.
        co_await WaitForSeconds(s);
        wakes.push_back(Time::unscaledTime());
    }
    Routine waitReal(double s) {
        co_await WaitForSecondsRealtime(s);
        wakes.push_back(Time::unscaledTime());
    }
    Routine everyFrame(int n) {
        for (int i = 0; i < n; ++i) {
            co_await NextFrame{};
            wakes.push_back(static_cast<double>(Time::frameCount()));
        }
    }
    Routine step(double s, int id) {
        co_await WaitForSeconds(s);
        wakes.push_back(id);
    }
    Routine nested() {
        wakes.push_back(1);
        // Awaiting another routine holds this one until the inner one has ended, so the second
        // step's half second begins only after the first is over.
        co_await step(0.5, 2);
        co_await step(0.5, 3);
        wakes.push_back(4);
    }
    Routine throwing() {
        co_await NextFrame{};
        throw std::runtime_error("broken routine");
    }
    Routine deactivateSelfThenWait() {
        gameObject().setActive(false);
        wakes.push_back(1); // still runs: the routine ends at its next wait
        co_await NextFrame{};
        wakes.push_back(2);
    }
};

// Calls delayed by name look up this text, so it must match the name the tests pass to invoke().
const auto reg = registerComponent<Runner>("TestRunner", [](TypeBuilder<Runner>& t) { t.op("Tick", &Runner::Tick); });

class Routines : public EngineTest {
protected:
    Runner* make() { return scene->createObject("R")->addComponent<Runner>(); }
};

TEST_F(Routines, GameTimeWaitsFollowTimeScaleRealTimeWaitsDoNot) {
    struct Case {
        const char* what;
        float scale;
        bool realTime;
        double wait;
        double expectedRealSeconds; // when it resumes, within one frame
    };
    // A game wait takes wait / scale in real seconds: 0.6 / 0.3 = 2.0 and 0.6 / 0.6 = 1.0. Real
    // waits take their own length at any scale, even when game time almost stands still.
    const std::vector<Case> cases = {
        {"game wait at scale 1", 1.0f, false, 1.0, 1.0},
        {"game wait in slow motion 0.3", 0.3f, false, 0.6, 2.0},
        {"game wait in slow motion 0.6", 0.6f, false, 0.6, 1.0},
        {"real wait in slow motion", 0.3f, true, 1.0, 1.0},
        {"real wait while paused", 0.00001f, true, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        Time::reset();
        Runner* r = make();
        Time::setTimeScale(c.scale);
        double startReal = Time::unscaledTime();
        r->startCoroutine(c.realTime ? r->waitReal(c.wait) : r->waitGame(c.wait));
        // The extra 0.1 s leaves room for the wake to come on the first frame after the wait ends.
        // The check below allows for one frame of delay plus rounding.
        seconds(c.expectedRealSeconds + 0.1);
        ASSERT_EQ(r->wakes.size(), 1u) << c.what;
        EXPECT_NEAR(r->wakes[0] - startReal, c.expectedRealSeconds, 1.0 / 60 + 1e-6) << c.what;
    }
}

TEST_F(Routines, PauseScaleFreezesGameTimeWaits) {
    Runner* r = make();
    // At this scale 30 real seconds add only 0.0003 s of game time, far below the 0.1 s wait. Once
    // the scale is back at 1, 0.2 s are enough to finish it.
    Time::setTimeScale(0.00001f);
    r->startCoroutine(r->waitGame(0.1));
    seconds(30);
    EXPECT_TRUE(r->wakes.empty());
    Time::setTimeScale(1.0f);
    seconds(0.2);
    EXPECT_EQ(r->wakes.size(), 1u);
}

TEST_F(Routines, ZeroWaitAndNextFrameResumeOnTheFollowingFrame) {
    Runner* r = make();
    int64_t startFrame = Time::frameCount();
    r->startCoroutine(r->everyFrame(3));
    r->startCoroutine(r->step(0.0, 99));
    // Starting a routine runs it up to its first wait. A wait of zero still suspends, so neither
    // routine has stored anything yet.
    EXPECT_TRUE(r->wakes.empty());
    frames(1);
    ASSERT_EQ(r->wakes.size(), 2u);
    EXPECT_EQ(r->wakes[0], static_cast<double>(startFrame + 1));
    EXPECT_EQ(r->wakes[1], 99);
    frames(2);
    // Three wakes from everyFrame(3) and the single one from step() make four.
    EXPECT_EQ(r->wakes.size(), 4u);
}

TEST_F(Routines, NestedRoutinesRunInOrder) {
    Runner* r = make();
    r->startCoroutine(r->nested());
    EXPECT_EQ(r->wakes, (std::vector<double>{1}));
    // The 0.05 s beyond the half second covers the frame in which the step resumes. The second
    // step ends after about 1 s, within the 1.1 s run in total.
    seconds(0.55);
    EXPECT_EQ(r->wakes, (std::vector<double>{1, 2}));
    seconds(0.55);
    EXPECT_EQ(r->wakes, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(scene->routines().count(), 0u);
}

TEST_F(Routines, StopByHandleStopAllAndOwnerStates) {
    struct Case {
        const char* what;
        std::function<void(Runner&, RoutineHandle&)> act;
        bool resumes;
    };
    const std::vector<Case> cases = {
        {"left alone", [](Runner&, RoutineHandle&) {}, true},
        {"stopped by handle", [](Runner& r, RoutineHandle& h) { r.stopCoroutine(h); }, false},
        {"stop all", [](Runner& r, RoutineHandle&) { r.stopAllCoroutines(); }, false},
        {"component disabled keeps running", [](Runner& r, RoutineHandle&) { r.setEnabled(false); }, true},
        {"object deactivated", [](Runner& r, RoutineHandle&) { r.gameObject().setActive(false); }, false},
        {"deactivated and reactivated", [](Runner& r, RoutineHandle&) {
             r.gameObject().setActive(false);
             r.gameObject().setActive(true);
         }, false},
        {"object destroyed", [this](Runner& r, RoutineHandle&) { scene->destroy(&r.gameObject()); }, false},
    };
    for (const Case& c : cases) {
        Runner* r = make();
        // The runner is gone in the last case, so the result is read through this reference, which
        // is false after destruction, and not through the plain pointer.
        Ref<Runner> ref(r);
        RoutineHandle h = r->startCoroutine(r->waitGame(0.5));
        // Five frames are far less than the 0.5 s wait, so the action hits the routine while it is
        // waiting. The full second afterwards is enough for a routine that survived to resume.
        frames(5);
        c.act(*r, h);
        seconds(1);
        bool resumed = ref && !ref->wakes.empty();
        EXPECT_EQ(resumed, c.resumes) << c.what;
    }
}

TEST_F(Routines, DeactivatingItsOwnObjectEndsTheRoutineAtItsNextWait) {
    Runner* r = make();
    r->startCoroutine(r->deactivateSelfThenWait());
    frames(3);
    // The 1 is stored after the object has switched itself off, because the routine runs on to its
    // next wait. The 2 behind that wait never arrives.
    EXPECT_EQ(r->wakes, (std::vector<double>{1}));
}

TEST_F(Routines, RefusedOnInactiveObject) {
    Runner* r = make();
    r->gameObject().setActive(false);
    RoutineHandle h = r->startCoroutine(r->waitGame(0));
    // A refused start gives a handle that tests false and leaves nothing in the scene's list of
    // routines.
    EXPECT_FALSE(h);
    EXPECT_EQ(scene->routines().count(), 0u);
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutine) {
    Runner* r = make();
    r->startCoroutine(r->throwing());
    r->startCoroutine(r->everyFrame(2));
    frames(3);
    // The other routine throws in the first frame, yet this one still gets both of its wakes, and
    // neither is left in the list.
    EXPECT_EQ(r->wakes.size(), 2u);
    EXPECT_EQ(scene->routines().count(), 0u);
}

TEST_F(Routines, WaitUntilChecksEachFrame) {
    Runner* r = make();
    bool flag = false;
    // The routine takes what it needs as parameters because these are copied into the coroutine's
    // own frame, while captures would live only as long as the lambda object. The flag is passed
    // by address so that the test can change it during the wait.
    auto body = [](Runner* self, bool* f) -> Routine {
        co_await WaitUntil([f] { return *f; });
        self->wakes.push_back(1);
    };
    r->startCoroutine(body(r, &flag));
    frames(10);
    EXPECT_TRUE(r->wakes.empty());
    flag = true;
    frames(1);
    EXPECT_EQ(r->wakes.size(), 1u);
}

TEST_F(Routines, ManyRoutinesStartedFromRoutines) {
    Runner* r = make();
    auto spawner = [](Runner* self) -> Routine {
        for (int i = 0; i < 5; ++i) {
            // The steps begin one frame apart with equal waits, so they must end in the order they
            // were started. From the second pass on, new routines are added while the spawner
            // itself is being resumed.
            self->startCoroutine(self->step(0.1, i));
            co_await NextFrame{};
        }
    };
    r->startCoroutine(spawner(r));
    seconds(0.5);
    EXPECT_EQ(r->wakes, (std::vector<double>{0, 1, 2, 3, 4}));
}

class Invokes : public EngineTest {};

TEST_F(Invokes, DelayedCallsByName) {
    auto* r = scene->createObject("R")->addComponent<Runner>();
    struct Case {
        const char* what;
        std::function<void(Runner&)> act;
        double after;
        int expected;
    };
    // The repeating case fires at 0, 0.25, 0.5, 0.75 and 1.0 s, which makes five calls, and the
    // run of 1.01 s just includes the last. Unlike a coroutine, a delayed call survives the
    // deactivation of its object.
    const std::vector<Case> cases = {
        {"invoke once after delay", [](Runner& x) { x.invoke("Tick", 0.5f); }, 1.0, 1},
        {"not before its time", [](Runner& x) { x.invoke("Tick", 0.5f); }, 0.4, 0},
        {"cancel all", [](Runner& x) { x.invoke("Tick", 0.5f); x.cancelInvoke(); }, 1.0, 0},
        {"cancel by name", [](Runner& x) { x.invoke("Tick", 0.5f); x.cancelInvoke("Tick"); }, 1.0, 0},
        {"repeating", [](Runner& x) { x.invokeRepeating("Tick", 0.0f, 0.25f); }, 1.01, 5},
        {"keeps going while inactive", [](Runner& x) { x.invoke("Tick", 0.2f); x.gameObject().setActive(false); }, 0.5, 1},
        {"unknown name is logged and dropped", [](Runner& x) { x.invoke("Nope", 0.1f); }, 0.5, 0},
    };
    for (const Case& c : cases) {
        // All cases share one component, and some leave it inactive or with calls still due: the
        // one checked after 0.4 s has a call waiting for 0.5 s. Activating, cancelling and zeroing
        // here keeps that out of the next case.
        r->gameObject().setActive(true);
        r->cancelInvoke();
        r->counter = 0;
        c.act(*r);
        seconds(c.after);
        EXPECT_EQ(r->counter, c.expected) << c.what;
    }
}

TEST_F(Invokes, IsInvokingAndDestroyEndsThem) {
    auto* r = scene->createObject("R")->addComponent<Runner>();
    r->invoke("Tick", 1.0f);
    EXPECT_TRUE(r->isInvoking("Tick"));
    scene->destroy(&r->gameObject());
    // Runs well past the 1 s at which the call was due, while the object is gone after the first
    // frame.
    seconds(2); // must not call into a destroyed component
    SUCCEED();
}

} // namespace
} // namespace iw::test

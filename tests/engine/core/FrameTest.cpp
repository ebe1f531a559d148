/*
 * Runs the engine frame by frame with chosen frame lengths and checks what each frame did. A
 * recording system and a recording component append a word per hook to one static list, so the
 * order and number of entries show how the engine schedules its phases. Tests clear that list just
 * before the frames they measure. Further tests cover time scaling, scene switches at the end of a
 * frame, a scene builder that throws, and the seeded random ranges.
 */
#include "Fixture.h"

namespace iw::test {
namespace {

struct Recorder : EngineSystem {
    void pollInput() override { Trace::events().push_back("input"); }
    void fixedStep() override { Trace::events().push_back("physics"); }
    void lateFrame() override { Trace::events().push_back("tweens"); }
    void render() override { Trace::events().push_back("render"); }
};

class Phases : public Component {
public:
    void fixedUpdate() override { Trace::events().push_back("fixedUpdate"); }
    void update() override { Trace::events().push_back("update"); }
    void lateUpdate() override { Trace::events().push_back("lateUpdate"); }
    // Waits before it records, so an entry means the engine resumed the routine, not that it was
    // started.
    Routine loop() {
        for (;;) {
            co_await NextFrame{};
            Trace::events().push_back("routine");
        }
    }
};

class Frame : public EngineTest {
protected:
    Frame() {
        engine.addSystem(&rec);
        // The list is static and outlives a test, so entries left by an earlier one are dropped
        // here.
        Trace::clear();
    }
    // The engine lives in the base class and is destroyed after rec, so rec must be taken off it
    // first.
    ~Frame() override { engine.removeSystem(&rec); }
    Recorder rec;
};

TEST_F(Frame, PhasesRunInTheDocumentedOrder) {
    auto* p = scene->createObject("P")->addComponent<Phases>();
    p->startCoroutine(p->loop());
    // Uses up the routine's start, so the measured frame shows an ordinary resume.
    frames(1);
    Trace::clear();
    engine.frame(0.02); // exactly one fixed step
    EXPECT_EQ(Trace::events(), (std::vector<std::string>{"input", "fixedUpdate", "physics", "update", "routine",
                                                         "lateUpdate", "tweens", "render"}));
}

TEST_F(Frame, FixedStepsFollowGameTimeWithBoundedCatchUp) {
    scene->createObject("P")->addComponent<Phases>();
    auto count = [] {
        return std::count(Trace::events().begin(), Trace::events().end(), std::string("physics"));
    };
    struct Case {
        const char* what;
        float scale;
        double frameSeconds;
        int frameCount;
        long expectedSteps;
    };
    // One second at 60 fps giving 50 steps means a step of 0.02 s. At scale 0.3 that second holds
    // 0.3 s of game time, so 15 steps; ten seconds at 0.00001 hold 0.0001 s, too little for one.
    // The 5 s stall would need 250 steps but gets about 5.
    const std::vector<Case> cases = {
        {"one second at 60 fps", 1.0f, 1.0 / 60, 60, 50},
        {"slow motion 0.3", 0.3f, 1.0 / 60, 60, 15},
        {"paused", 0.00001f, 1.0 / 60, 600, 0},
        {"a stall is capped per frame", 1.0f, 5.0, 1, 5},
    };
    for (const Case& c : cases) {
        Time::setTimeScale(c.scale);
        Trace::clear();
        frames(c.frameCount, c.frameSeconds);
        // One step of slack, since a case need not begin or end on a step boundary.
        EXPECT_NEAR(count(), c.expectedSteps, 1) << c.what;
        Time::setTimeScale(1.0f);
        frames(10);
    }
}

TEST_F(Frame, DeltaTimeIsScaledAndFixedInsideFixedUpdate) {
    Time::setTimeScale(0.5f);
    frames(1, 0.04);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.04f);
    frames(1, 1.0);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), static_cast<float>(Time::kMaxRealDelta));
}

TEST_F(Frame, SceneLoadsReplaceAtEndOfFrameAsyncOneFrameLater) {
    std::vector<std::string> built;
    engine.setSceneBuilder([&](Scene& s, const std::string& name) {
        built.push_back(name);
        s.createObject("From " + name);
    });
    auto renders = [] { return std::count(Trace::events().begin(), Trace::events().end(), std::string("render")); };
    engine.loadScene("A");
    EXPECT_EQ(Scene::current(), scene) << "not before the end of the frame";
    Trace::clear();
    frames(1);
    // Looked up through Scene::current(), because the fixture's pointer was taken before the
    // switch.
    EXPECT_NE(Scene::current()->find("From A"), nullptr);
    EXPECT_EQ(renders(), 0) << "the frame that ends in the switch is never seen, so it is not drawn";
    frames(1);
    EXPECT_EQ(renders(), 1);
    auto load = engine.loadSceneAsync("B");
    Trace::clear();
    frames(1);
    EXPECT_FALSE(load->isDone);
    frames(1);
    EXPECT_TRUE(load->isDone);
    EXPECT_EQ(renders(), 2) << "frames behind an asynchronous load go on drawing (a loading screen)";
    EXPECT_EQ(Scene::current()->name(), "B");
    EXPECT_EQ(built, (std::vector<std::string>{"A", "B"}));
}

TEST_F(Frame, FailedSceneBuildKeepsTheCurrentScene) {
    scene->createObject("Survivor");
    engine.setSceneBuilder([](Scene&, const std::string&) { throw std::runtime_error("bad file"); });
    engine.loadScene("Broken");
    EXPECT_THROW(frames(1), std::runtime_error);
    EXPECT_NE(Scene::current()->find("Survivor"), nullptr);
}

TEST(RandomTest, SeededSequencesRepeatAndStayInRange) {
    Random::seed(42);
    std::vector<int> a;
    for (int i = 0; i < 100; ++i) a.push_back(Random::range(0, 10));
    Random::seed(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::range(0, 10), a[static_cast<size_t>(i)]);
    for (int i = 0; i < 1000; ++i) {
        float f = Random::range(-2.0f, 3.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 3.0f);
        int n = Random::range(5, 8);
        EXPECT_GE(n, 5);
        EXPECT_LT(n, 8);
    }
    // The integer upper bound is exclusive, so this range is empty and gives back its lower bound.
    EXPECT_EQ(Random::range(3, 3), 3);
}

} // namespace
} // namespace iw::test

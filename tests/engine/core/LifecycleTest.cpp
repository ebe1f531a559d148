/*
 * Checks the order in which the engine calls the hooks of a component, by comparing text traces.
 * Each hook of the recording component appends "label.hook" to one shared list. A test alternates
 * between acting on the scene or running frames and calling take(), which returns the steps so far
 * and empties the list. An expected list therefore covers only what happened since the previous
 * take(), and a take() whose result is ignored throws away the steps of the setup.
 */
#include "Fixture.h"

#include "engine/core/TypeRegistry.h"

#include <functional>

namespace iw::test {
namespace {

// Each hook records its step before it runs the callback, so a callback that throws or switches
// the object off still leaves its own step in the trace. Callbacks may stay empty.
class Probe : public Component {
public:
    explicit Probe(std::string l) : label(std::move(l)) {}
    std::string label;
    // A test sets these after probe() has returned. On an active object awake() has already run by
    // then, so a test that needs onAwake deactivates the object first and activates it once the
    // callback is in place.
    std::function<void(Probe&)> onAwake, onUpdate, onStart;
    void record(const char* hook) { Trace::events().push_back(label + "." + hook); }
    void awake() override { record("awake"); if (onAwake) onAwake(*this); }
    void onEnable() override { record("enable"); }
    void start() override { record("start"); if (onStart) onStart(*this); }
    void update() override { record("update"); if (onUpdate) onUpdate(*this); }
    void onDisable() override { record("disable"); }
    void onDestroy() override { record("destroy"); }
};

// Added to an active object, a component wakes at once, as it would in a running game.
Probe* probe(GameObject* o, const std::string& label) { return o->addComponent<Probe>(label); }

using Steps = std::vector<std::string>;

class Lifecycle : public EngineTest {
protected:
    Lifecycle() { Trace::clear(); }
    Steps take() {
        Steps s = Trace::events();
        Trace::clear();
        return s;
    }
};

TEST_F(Lifecycle, AwakeAndEnableOnCreationThenStartBeforeFirstUpdate) {
    auto* a = scene->createObject("A");
    probe(a, "A");
    EXPECT_EQ(take(), (Steps{"A.awake", "A.enable"}));
    frames(1);
    EXPECT_EQ(take(), (Steps{"A.start", "A.update"}));
    frames(1);
    EXPECT_EQ(take(), (Steps{"A.update"}));
}

TEST_F(Lifecycle, InactiveParentDefersAwakeUntilActivatedParentsFirst) {
    auto* parent = scene->createObject("P");
    parent->setActive(false);
    auto* child = scene->createObject("C", parent);
    auto* hidden = scene->createObject("H", parent);
    hidden->setActive(false);
    probe(parent, "P");
    probe(child, "C");
    probe(hidden, "H");
    EXPECT_TRUE(take().empty()) << "nothing wakes under an inactive parent";
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());

    // Each object gets awake and enable as a pair before its child gets either. H is passed over
    // because its own flag is still off, and it wakes only when that flag is set as well.
    parent->setActive(true);
    EXPECT_EQ(take(), (Steps{"P.awake", "P.enable", "C.awake", "C.enable"})) << "inactive child stays asleep";
    hidden->setActive(true);
    EXPECT_EQ(take(), (Steps{"H.awake", "H.enable"}));
}

TEST_F(Lifecycle, AwakeSeesChildrenActive) {
    auto* parent = scene->createObject("P");
    parent->setActive(false);
    auto* child = scene->createObject("C", parent);
    bool childActiveAtAwake = false;
    // The flag is read inside the parent's awake(), so it is true only if the child already counts
    // as active before the first awake() of the activation runs.
    probe(parent, "P")->onAwake = [&](Probe&) { childActiveAtAwake = child->activeInHierarchy(); };
    parent->setActive(true);
    EXPECT_TRUE(childActiveAtAwake);
}

TEST_F(Lifecycle, EnableDisableCallsOnEveryChangeAwakeOnce) {
    auto* a = scene->createObject("A");
    auto* p = probe(a, "A");
    // This frame uses up start and the first update, which leaves only enable and disable steps
    // for the cases to produce.
    frames(1);
    take();
    struct Case {
        const char* what;
        std::function<void()> act;
        Steps expected;
    };
    // The cases build on each other, so their order matters. A step appears only when "enabled and
    // active in the hierarchy" changes as a whole: once the component is disabled, deactivating
    // the object adds nothing, nor does enabling the component while the object is off. Activating
    // the object then makes both true and gives A.enable.
    std::vector<Case> cases = {
        {"disable component", [&] { p->setEnabled(false); }, {"A.disable"}},
        {"disable again", [&] { p->setEnabled(false); }, {}},
        {"deactivate while disabled", [&] { a->setActive(false); }, {}},
        {"enable while inactive", [&] { p->setEnabled(true); }, {}},
        {"activate", [&] { a->setActive(true); }, {"A.enable"}},
        {"deactivate", [&] { a->setActive(false); }, {"A.disable"}},
        {"reactivate", [&] { a->setActive(true); }, {"A.enable"}},
    };
    for (auto& c : cases) {
        c.act();
        EXPECT_EQ(take(), c.expected) << c.what;
    }
    frames(1);
    EXPECT_EQ(take(), (Steps{"A.update"})) << "start ran only once";
}

TEST_F(Lifecycle, DisabledComponentIsAwakeButNotStartedOrUpdated) {
    auto* a = scene->createObject("A");
    // The object is off while the component is added, which leaves time to disable the component
    // before it could wake.
    a->setActive(false);
    auto* p = probe(a, "A");
    p->setEnabled(false);
    a->setActive(true);
    EXPECT_EQ(take(), (Steps{"A.awake"}));
    frames(2);
    EXPECT_TRUE(take().empty());
    p->setEnabled(true);
    frames(1);
    EXPECT_EQ(take(), (Steps{"A.enable", "A.start", "A.update"}));
}

TEST_F(Lifecycle, UpdateRunsInCreationOrder) {
    auto* a = scene->createObject("A");
    auto* b = scene->createObject("B");
    // Components are added alternately to two objects. The expected order follows the adding of
    // the components: A1 runs between B2 and B3, although object A was created before B and B2 and
    // B3 share an object.
    probe(b, "B2");
    probe(a, "A1");
    probe(b, "B3");
    take();
    // The first frame also contains the start steps, so its trace is dropped and the next one
    // holds updates only.
    frames(1);
    take();
    frames(1);
    EXPECT_EQ(take(), (Steps{"B2.update", "A1.update", "B3.update"}));
}

TEST_F(Lifecycle, DestroyDuringUpdateTakesEffectAtEndOfFrame) {
    auto* a = scene->createObject("A");
    auto* b = scene->createObject("B");
    // The callback runs again in the last frame, when B is gone. The reference then reads false,
    // so destroy() is not called a second time.
    Ref<GameObject> bRef(b);
    probe(a, "A")->onUpdate = [&](Probe&) {
        if (bRef) scene->destroy(bRef.get());
    };
    probe(b, "B");
    take();
    frames(1);
    Steps s = take();
    EXPECT_EQ(s, (Steps{"A.start", "A.update", "B.start", "B.update", "B.disable", "B.destroy"}))
        << "B still updates in the frame it is destroyed";
    EXPECT_FALSE(bRef);
    frames(1);
    EXPECT_EQ(take(), (Steps{"A.update"}));
}

TEST_F(Lifecycle, DestroyParentDestroysChildrenAndDelayedDestroyWaitsGameTime) {
    auto* p = scene->createObject("P");
    auto* c = scene->createObject("C", p);
    probe(p, "P");
    probe(c, "C");
    Ref<GameObject> cRef(c);
    // The delay counts game time. With frames of 1/60 s, 20 frames are about 0.33 s, before the
    // 0.5 s are over, and 35 frames are about 0.58 s, after them. Only P is named here, yet C must
    // go with it and leave no object in the scene.
    scene->destroy(p, 0.5f);
    frames(20);
    EXPECT_TRUE(cRef);
    frames(15);
    EXPECT_FALSE(cRef);
    EXPECT_EQ(scene->objectCount(), 0u);
}

TEST_F(Lifecycle, DestroyingAComponentKeepsTheObject) {
    auto* a = scene->createObject("A");
    auto* p = probe(a, "A");
    Ref<Component> ref(p);
    frames(1);
    take();
    // Destruction is asked for between two frames, so the component still gets one full update
    // before disable and destroy at the end of that frame.
    scene->destroy(p);
    EXPECT_TRUE(ref) << "readable until the end of the frame";
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(take(), (Steps{"A.update", "A.disable", "A.destroy"}));
    EXPECT_EQ(a->getComponent<Probe>(), nullptr);
}

TEST_F(Lifecycle, AwakeDeactivatingItsOwnObjectStopsTheRest) {
    auto* a = scene->createObject("A");
    a->setActive(false);
    // Switching the object off inside the first awake() cuts the activation short: A1 gets no
    // enable and A2 does not even wake.
    probe(a, "A1")->onAwake = [](Probe& p) { p.gameObject().setActive(false); };
    probe(a, "A2");
    a->setActive(true);
    EXPECT_EQ(take(), (Steps{"A1.awake"}));
    EXPECT_FALSE(a->activeInHierarchy());
}

TEST_F(Lifecycle, ThrowingUpdateIsLoggedAndOthersStillRun) {
    auto* a = scene->createObject("A");
    probe(a, "A")->onUpdate = [](Probe&) { throw std::runtime_error("boom"); };
    probe(a, "B");
    take();
    frames(1);
    EXPECT_EQ(take(), (Steps{"A.start", "A.update", "B.start", "B.update"}));
    bool logged = false;
    // Both texts must stand in the same log line. Finding them in two different lines does not
    // count.
    for (auto& l : log::lines()) logged |= l.find("boom") != std::string::npos && l.find("A:") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(Lifecycle, SceneUnloadDisablesAndDestroysEverything) {
    probe(scene->createObject("A"), "A");
    frames(1);
    take();
    // Both steps are in the trace as soon as loadSceneNow() returns, with no further frame run.
    scene = &engine.loadSceneNow("second");
    EXPECT_EQ(take(), (Steps{"A.disable", "A.destroy"}));
}

TEST_F(Lifecycle, ReparentingUnderInactiveParentDisables) {
    auto* off = scene->createObject("Off");
    off->setActive(false);
    auto* a = scene->createObject("A");
    probe(a, "A");
    take();
    // The object's own active flag stays on. Only its state in the hierarchy changes with the
    // parent, and that alone triggers disable, and enable once it is a root again.
    a->transform().setParent(&off->transform());
    EXPECT_EQ(take(), (Steps{"A.disable"}));
    a->transform().setParent(nullptr);
    EXPECT_EQ(take(), (Steps{"A.enable"}));
}

} // namespace
} // namespace iw::test

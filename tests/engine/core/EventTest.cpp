#include "Fixture.h"

#include "engine/core/Event.h"

namespace iw::test {
namespace {

struct Owner {
    static inline Event<int> Changed;
};

class Listener : public Component {
public:
    std::vector<int> got;
    std::function<void(Listener&, int)> extra;
    void OnChanged(int v) {
        got.push_back(v);
        if (extra) extra(*this, v);
    }
    void OnOther(int v) { got.push_back(-v); }
    void onEnable() override { Owner::Changed.subscribe(this, &Listener::OnChanged); }
    void onDisable() override { Owner::Changed.unsubscribe(this, &Listener::OnChanged); }
};

class Events : public EngineTest {
protected:
    ~Events() override { Owner::Changed.clear(); }
    Listener* make(const char* name) { return scene->createObject(name)->addComponent<Listener>(); }
};

TEST_F(Events, RaiseWithNobodyListeningDoesNothing) {
    EXPECT_FALSE(Owner::Changed.hasSubscribers());
    Owner::Changed.raise(1);
}

TEST_F(Events, EnableDisableLeavesTheListExactlyAsFound) {
    Listener* keep = make("Keep");
    keep->setEnabled(true);
    auto before = Owner::Changed.snapshot();
    Listener* a = make("A");
    a->gameObject().setActive(false);
    a->gameObject().setActive(true);
    a->setEnabled(false);
    EXPECT_EQ(Owner::Changed.snapshot(), before);
}

TEST_F(Events, SameInstanceDifferentMembersAreDifferentHandlers) {
    Listener* a = make("A");
    Owner::Changed.subscribe(a, &Listener::OnOther);
    Owner::Changed.unsubscribe(a, &Listener::OnChanged);
    Owner::Changed.raise(3);
    EXPECT_EQ(a->got, (std::vector<int>{-3}));
}

TEST_F(Events, HandlersChangingTheListDuringRaise) {
    Listener* a = make("A");
    Listener* b = make("B");
    Listener* c = nullptr;
    // A removes B and adds a new C while the event is being raised: this raise still calls the
    // list as it was (B included, C not); the next raise sees the change.
    a->extra = [&](Listener&, int) {
        if (!c) {
            b->setEnabled(false);
            c = make("C");
        }
    };
    Owner::Changed.raise(1);
    EXPECT_EQ(b->got, (std::vector<int>{1}));
    EXPECT_TRUE(c->got.empty());
    Owner::Changed.raise(2);
    EXPECT_EQ(b->got, (std::vector<int>{1}));
    EXPECT_EQ(c->got, (std::vector<int>{2}));
    EXPECT_EQ(a->got, (std::vector<int>{1, 2}));
}

// Subscribes by hand and never unsubscribes, as a buggy component would. Its handler notes
// which instance was called without touching the instance, so a call on a destroyed one shows
// in every build, not only when a sanitizer happens to watch the freed memory.
class Leaker : public Component {
public:
    static inline std::vector<const void*> calls;
    void OnChanged(int) { calls.push_back(this); }
};

TEST_F(Events, HandlerOfADestroyedComponentIsNeverCalled) {
    Leaker::calls.clear();
    auto* a = scene->createObject("A")->addComponent<Leaker>();
    Owner::Changed.subscribe(a, &Leaker::OnChanged);
    const void* aId = a;
    Listener* b = make("B");
    Ref<Leaker> aRef(a);
    b->extra = [&](Listener&, int) {
        if (aRef) scene->destroy(&aRef->gameObject());
    };
    frames(1);
    Owner::Changed.raise(1); // a is pending destroy: still alive this frame
    EXPECT_EQ(Leaker::calls, (std::vector<const void*>{aId}));
    frames(1); // destroyed now, and still on the list
    Leaker::calls.clear();
    Owner::Changed.raise(2);
    EXPECT_TRUE(Leaker::calls.empty()) << "the handler of a destroyed component was called";
    EXPECT_EQ(b->got, (std::vector<int>{1, 2}));
}

TEST_F(Events, StaleSubscriptionOfDestroyedObjectIsSkipped) {
    Leaker::calls.clear();
    auto* a = scene->createObject("A")->addComponent<Leaker>();
    a->setEnabled(false);
    Owner::Changed.subscribe(a, &Leaker::OnChanged); // leaked: never removed
    scene->destroy(&a->gameObject());
    frames(1);
    EXPECT_EQ(Owner::Changed.count(), 1u);
    Owner::Changed.raise(5);
    EXPECT_TRUE(Leaker::calls.empty());
}

TEST_F(Events, KeyedHandlersForNonComponents) {
    int calls = 0;
    int key = 0;
    Owner::Changed.subscribe(&key, [&](int v) { calls += v; });
    Owner::Changed.raise(2);
    Owner::Changed.unsubscribe(&key);
    Owner::Changed.raise(2);
    EXPECT_EQ(calls, 2);
}

TEST(RefTest, ReadsEmptyAfterDestroyAndSlotReuseDoesNotRevive) {
    Time::reset();
    Engine engine;
    Scene& scene = engine.loadSceneNow("refs");
    GameObject* a = scene.createObject("A");
    Ref<GameObject> ra(a);
    Ref<Transform>* none = nullptr;
    (void)none;
    EXPECT_TRUE(ra);
    EXPECT_FALSE(ra.expired());
    scene.destroy(a);
    EXPECT_TRUE(ra) << "alive until the end of the frame";
    engine.frame(1.0 / 60);
    EXPECT_FALSE(ra);
    EXPECT_TRUE(ra.expired());
    GameObject* b = scene.createObject("B"); // likely reuses the slot
    EXPECT_FALSE(ra);
    EXPECT_EQ(Ref<GameObject>(b).get(), b);
    EXPECT_FALSE(Ref<GameObject>());
    EXPECT_FALSE(Ref<GameObject>().expired());
}

} // namespace
} // namespace iw::test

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

TEST_F(Events, HandlerOfADestroyedComponentIsNeverCalled) {
    Listener* a = make("A");
    Owner::Changed.unsubscribe(a, &Listener::OnChanged);
    Owner::Changed.subscribe(a, &Listener::OnChanged); // still subscribed, but its object goes
    Listener* b = make("B");
    Ref<Listener> aRef(a);
    b->extra = [&](Listener&, int) {
        if (aRef) scene->destroy(&aRef->gameObject());
    };
    frames(1);
    Owner::Changed.raise(1); // a is pending destroy: still alive this frame
    frames(1);               // destroyed now; onDisable unsubscribed it anyway
    Owner::Changed.raise(2);
    EXPECT_EQ(b->got, (std::vector<int>{1, 2}));
}

TEST_F(Events, StaleSubscriptionOfDestroyedObjectIsSkipped) {
    Listener* a = make("A");
    a->setEnabled(false);
    Owner::Changed.subscribe(a, &Listener::OnChanged); // leaked: never removed
    scene->destroy(&a->gameObject());
    frames(1);
    EXPECT_EQ(Owner::Changed.count(), 1u);
    Owner::Changed.raise(5); // must not touch freed memory (ASan would tell)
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

/*
 * Steps small scenes and compares the trigger and collision callbacks that objects hear with an
 * expected log. A ContactLog component records them as text, and folded() joins neighbouring
 * repeats, so three stays become "stay Mover x3". Two parameterised fixtures cover how an overlap
 * can end and which pairings of bodies report at all; the single tests take sleeping bodies,
 * removal inside a callback, solid contacts and child colliders. Moves are made between steps, so
 * what an object hears depends on the number of steps that follow.
 */
#include "tests/engine/physics/PhysicsFixture.h"

#include <functional>

namespace iw::test {
namespace {

struct SequenceCase {
    const char* name;
    std::function<void(Scene&, GameObject& zone, GameObject& mover)> action;
    Log zone;  // what the trigger's object hears
    Log mover; // what the moving object hears
};

using TriggerTest = PhysicsTest;

class TriggerSequence : public PhysicsTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(TriggerSequence, EnterOnceStayEachStepExitOnce) {
    const SequenceCase& c = GetParam();
    GameObject* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* zoneLog = zone->addComponent<ContactLog>();
    GameObject* mover = box("Mover", {-5, 0, 0}, {1, 1, 1});
    body(mover, true);
    // The log is held by shared pointer because one case destroys the mover, and its component
    // with it, before the log is read. No case destroys the zone, so a plain pointer does there.
    std::shared_ptr<Log> moverLog = mover->addComponent<ContactLog>()->log;
    steps(1);
    mover->transform().setPosition({0.5f, 0, 0});
    // The first of these steps gives the enter and the other three the stays.
    steps(4);
    c.action(*scene, *zone, *mover);
    // The exit needs one step; the two after it would show up a repeated exit or a fresh enter.
    steps(3);
    EXPECT_EQ(zoneLog->folded(), c.zone);
    EXPECT_EQ(folded(*moverLog), c.mover);
}

const Log kZoneHeard{"enter Mover", "stay Mover x3", "exit Mover"};
const Log kMoverHeard{"enter Zone", "stay Zone x3", "exit Zone"};
// A mover that is deactivated or destroyed gets no exit, while the zone still does. Switching off
// just its collider leaves the object active, so that case expects the exit on both sides.
const Log kMoverSilenced{"enter Zone", "stay Zone x3"};

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerSequence,
    ::testing::Values(
        SequenceCase{"LeavesTheZone", [](Scene&, GameObject&, GameObject& m) { m.transform().setPosition({-5, 0, 0}); }, kZoneHeard, kMoverHeard},
        SequenceCase{"ColliderDisabled", [](Scene&, GameObject&, GameObject& m) { m.getComponent<BoxCollider>()->setEnabled(false); },
                     kZoneHeard, kMoverHeard},
        SequenceCase{"ObjectDeactivated", [](Scene&, GameObject&, GameObject& m) { m.setActive(false); }, kZoneHeard, kMoverSilenced},
        SequenceCase{"ObjectDestroyed", [](Scene& s, GameObject&, GameObject& m) { s.destroy(&m); }, kZoneHeard, kMoverSilenced},
        SequenceCase{"RigidbodyDestroyed", [](Scene& s, GameObject&, GameObject& m) { s.destroy(m.getComponent<Rigidbody>()); },
                     // Without its body the mover is a static collider, and static meets static silently.
                     kZoneHeard, kMoverHeard},
        SequenceCase{"ZoneColliderSwitchedOff", [](Scene&, GameObject& z, GameObject&) { z.getComponent<BoxCollider>()->setEnabled(false); },
                     kZoneHeard, kMoverHeard},
        SequenceCase{"ZoneStopsBeingATrigger",
                     [](Scene&, GameObject& z, GameObject&) { z.getComponent<BoxCollider>()->isTrigger = false; },
                     // A kinematic body and a static collider do not report contacts to each other.
                     kZoneHeard, kMoverHeard}),
    [](const ::testing::TestParamInfo<SequenceCase>& i) { return std::string(i.param.name); });

// Static is a collider without a body, and Motor is an object with a CharacterMotor in place of
// box and body.
enum class Kind { Static, Kinematic, Dynamic, Motor };

// In the table below, reports is true wherever at least one side is something other than Static,
// and false for the two pairs that are Static on both sides, whether or not the other is a
// trigger.
struct PairingCase {
    const char* name;
    Kind zone;
    Kind other;
    bool otherIsTrigger;
    bool reports;
};

class TriggerPairing : public PhysicsTest, public ::testing::WithParamInterface<PairingCase> {
protected:
    GameObject* make(const std::string& name, Kind kind, bool trigger, glm::vec3 pos) {
        GameObject* o = nullptr;
        if (kind == Kind::Motor) {
            o = scene->createObject(name);
            o->transform().setPosition(pos);
            o->addComponent<CharacterMotor>();
            return o;
        }
        o = box(name, pos, {1, 1, 1}, trigger);
        if (kind == Kind::Kinematic) body(o, true);
        // Gravity is off so that the body does not drop out of place while the steps run.
        if (kind == Kind::Dynamic) body(o)->useGravity = false;
        return o;
    }
};

TEST_P(TriggerPairing, ReportsWhenOneSideHasABody) {
    const PairingCase& c = GetParam();
    GameObject* zone = make("Zone", c.zone, true, {0, 0, 0});
    auto* log = zone->addComponent<ContactLog>();
    make("Other", c.other, c.otherIsTrigger, {0.3f, 0, 0});
    steps(3);
    EXPECT_EQ(log->folded(), (c.reports ? Log{"enter Other", "stay Other x2"} : Log{}));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerPairing,
    ::testing::Values(PairingCase{"StaticZoneDynamicBody", Kind::Static, Kind::Dynamic, false, true},
                      PairingCase{"StaticZoneKinematicBody", Kind::Static, Kind::Kinematic, false, true},
                      PairingCase{"StaticZoneCharacter", Kind::Static, Kind::Motor, false, true},
                      PairingCase{"KinematicZoneStaticCollider", Kind::Kinematic, Kind::Static, false, true},
                      PairingCase{"DynamicZoneStaticCollider", Kind::Dynamic, Kind::Static, false, true},
                      PairingCase{"KinematicZoneKinematicZone", Kind::Kinematic, Kind::Kinematic, true, true},
                      PairingCase{"StaticZoneStaticCollider", Kind::Static, Kind::Static, false, false},
                      PairingCase{"StaticZoneStaticZone", Kind::Static, Kind::Static, true, false}),
    [](const ::testing::TestParamInfo<PairingCase>& i) { return std::string(i.param.name); });

TEST_F(TriggerTest, TwoBodiesInOneZoneLeaveSeparately) {
    GameObject* zone = box("Zone", {0, 0, 0}, {4, 2, 2}, true);
    auto* log = zone->addComponent<ContactLog>();
    GameObject* a = box("A", {-1, 0, 0}, {1, 1, 1});
    body(a, true);
    GameObject* b = box("B", {1, 0, 0}, {1, 1, 1});
    body(b, true);
    steps(2);
    a->transform().setPosition({-10, 0, 0});
    steps(2);
    // Steps 1 and 2 give the enters and the first stays. In step 3 A's exit comes ahead of B's
    // stay, so that stay folds with the one from step 4 into "stay B x2".
    EXPECT_EQ(log->folded(), (Log{"enter A", "enter B", "stay A", "stay B", "exit A", "stay B x2"}));
}

TEST_F(TriggerTest, ZoneMovedOntoASleepingBodyWakesTheReport) {
    ground();
    GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    Rigidbody* rb = body(crate);
    // Long enough for the crate to settle and fall asleep; the assert ends the test if it has not,
    // since an awake crate would prove nothing here.
    steps(200);
    ASSERT_TRUE(rb->isSleeping());
    GameObject* zone = box("Zone", {10, 1, 0}, {3, 3, 3}, true);
    auto* log = zone->addComponent<ContactLog>();
    steps(2);
    zone->transform().setPosition({0, 1, 0});
    steps(2);
    EXPECT_EQ(log->folded(), (Log{"enter Crate", "stay Crate"}));
}

// Removes whatever enters, from inside the callback.
class Shredder : public Component {
public:
    bool deactivate = false;
    std::vector<std::string> exits;
    void onTriggerEnter(Collider& other) override {
        if (deactivate) other.gameObject().setActive(false);
        else gameObject().scene().destroy(&other.gameObject());
    }
    // Reads the other object's name, so even a destroyed object must still be readable when its
    // exit is sent.
    void onTriggerExit(Collider& other) override { exits.push_back(other.gameObject().name()); }
};

TEST_F(TriggerTest, RemovingTheOtherInsideTheCallbackEndsThePairOnce) {
    for (bool deactivate : {false, true}) {
        GameObject* zone = box(deactivate ? "Gate" : "Pit", {deactivate ? 20.0f : 0.0f, 0, 0}, {3, 3, 3}, true);
        auto* shredder = zone->addComponent<Shredder>();
        shredder->deactivate = deactivate;
        // Centres at -0.5, 0 and 0.5 from the zone's own, with a width of 0.4, leave gaps of 0.1
        // between the crates, so they meet the zone and not each other.
        for (int i = 0; i < 3; ++i) body(box("Crate" + std::to_string(i), {zone->transform().position().x + i * 0.5f - 0.5f, 0, 0}, {0.4f, 0.4f, 0.4f}), true);
        steps(3);
        EXPECT_EQ(shredder->exits, (std::vector<std::string>{"Crate0", "Crate1", "Crate2"})) << (deactivate ? "deactivated" : "destroyed");
    }
    // Checked after both rounds: a pair whose object is gone must not linger in the count.
    EXPECT_EQ(physics.touchingPairCount(), 0u);
}

TEST_F(TriggerTest, CollisionReportsBothSidesWithContacts) {
    GameObject* floor = ground();
    auto* floorLog = floor->addComponent<ContactLog>();
    GameObject* ball = scene->createObject("Ball");
    ball->transform().setPosition({0, 2, 0});
    ball->addComponent<SphereCollider>()->radius = 0.5f;
    Rigidbody* rb = body(ball);
    auto* ballLog = ball->addComponent<ContactLog>();
    while (ballLog->events().empty() && physics.stepCount() < 200) steps(1);
    // The loop ends on the first step with an event, or at step 200 if none came, which this
    // assert then catches.
    ASSERT_EQ(ballLog->events(), Log{"hit Ground"});
    EXPECT_EQ(floorLog->events(), Log{"hit Ball"});
    const Collision& hit = ballLog->last;
    EXPECT_EQ(hit.gameObject, floor);
    EXPECT_EQ(hit.rigidbody, nullptr);
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_GT(hit.contacts[0].normal.y, 0.99f); // pushes the ball up
    EXPECT_NEAR(hit.contacts[0].point.y, 0.0f, 0.05f);
    // The speed expected is that of arrival, before the impact is solved: a fall of 1.5 units at
    // 9.81 gravity gives about 5.4.
    EXPECT_LT(hit.relativeVelocity.y, -3.0f);
    // The floor's report has the normal turned round, so each side gets the direction that pushes
    // it.
    EXPECT_GT(floorLog->last.contacts[0].normal.y, -1.01f);
    EXPECT_LT(floorLog->last.contacts[0].normal.y, -0.99f);

    steps(5);
    rb->isKinematic = true;
    ball->transform().setPosition({0, 5, 0});
    steps(2);
    Log folded = ballLog->folded();
    ASSERT_EQ(folded.size(), 3u);
    EXPECT_EQ(folded[1], "touch Ground x5");
    EXPECT_EQ(folded[2], "part Ground");
}

TEST_F(TriggerTest, ChildColliderReportsToItsObjectAndToTheBody) {
    GameObject* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    GameObject* car = scene->createObject("Car");
    car->transform().setPosition({0, 0, -5});
    body(car, true);
    auto* carLog = car->addComponent<ContactLog>();
    GameObject* bumper = box("Bumper", {0, 0, -4}, {1, 1, 1}, false, car);
    auto* bumperLog = bumper->addComponent<ContactLog>();
    steps(1);
    // Carries the child along by 4, from z -4 to 0 and into the zone, whose near side is at -1.
    // The car is given no collider of its own, so it hears this through its body.
    car->transform().setPosition({0, 0, -1});
    steps(1);
    EXPECT_EQ(carLog->events(), Log{"enter Zone"});
    EXPECT_EQ(bumperLog->events(), Log{"enter Zone"});
    EXPECT_EQ(bumper->getComponent<BoxCollider>()->attachedRigidbody(), car->getComponent<Rigidbody>());
    (void)zone;
}

} // namespace
} // namespace iw::test

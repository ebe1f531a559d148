/*
 * Plays rescue-level pieces in a small physics scene and checks what they switch on, switch off
 * and announce: spots that react to a body entering, the swap of lying persons for carried ones,
 * timed opening scenes, and the robot's placing at the pick-up point. The fixture builds the
 * scene, the robot and the spots; tests wire objects into a handler, let frames or seconds of
 * engine time pass, then compare active flags, sound cues and event counts with what is due by
 * then. Events and the current level are shared beyond a single test, so listeners must be
 * unsubscribed and the level set before it is used. Handlers need their fields filled in before
 * their sequence starts.
 */
#include "game/core/GameConstants.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/levels/AccidentHandler.h"
#include "game/levels/AmbulanceHandler.h"
#include "game/levels/DropPerson.h"
#include "game/levels/FinalSpotHandler.h"
#include "game/levels/PersonHitHandler.h"
#include "game/levels/PersonSwitchingHandler.h"
#include "game/levels/PickUpHandler.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/KeyValueStore.h"
#include "kits/paths/PathFollower.h"
#include "kits/paths/WaypointPath.h"

#include <algorithm>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace iw::game {
namespace {

namespace fs = std::filesystem;
// The frame length that the time tolerances are built from: slack(1) allows 2/60, about 0.033 s,
// and slack(4) allows 5/60, about 0.083 s.
constexpr double kFrame = 1.0 / 60;
// A routine wait ends on the first frame at or after its end, so chained waits may each add a frame.
constexpr double slack(int waits) { return (waits + 1) * kFrame; }

// A scene with physics, the sound manager and a robot-sized body that is moved by hand.
class Rescue : public GamePhysicsTest {
protected:
    // The scene pointer is replaced first, because everything the helpers create, the robot
    // included, goes into whatever scene it points to.
    Rescue() {
        scene = &engine.loadSceneNow("rescue");
        scene->createObject("SoundManager")->addComponent<SoundManager>();
        robot = mover("Robot", "Player");
    }

    // Makes a body that moves only when a test sets its position: kinematic, so gravity does not
    // pull it off its spot. It is parked at kAway before it gets a collider, so it never begins
    // inside a trigger at the origin. The tag is what the spots tell visitors apart by.
    GameObject* mover(const char* name, const char* tag) {
        GameObject* o = scene->createObject(name);
        o->setTag(tag);
        o->transform().setPosition(kAway);
        o->addComponent<BoxCollider>()->size = {1, 2, 1};
        o->addComponent<Rigidbody>()->isKinematic = true;
        return o;
    }

    // A rescue spot as levels lay it out: a trigger with the marker as child 0 and the person's
    // model, made of parts, as child 1.
    template <class T>
    T* spot(const char* name) {
        // The object is left where it is created, at the origin, which is where enter() puts
        // visitors. Marker must be created before Person, since shownParts() and the tests find
        // them by child index. The handler goes on last, when the trigger and both children
        // already exist.
        GameObject* o = scene->createObject(name);
        auto* trigger = o->addComponent<SphereCollider>();
        trigger->isTrigger = true;
        trigger->radius = 2;
        scene->createObject("Marker", o);
        GameObject* person = scene->createObject("Person", o);
        // Two renderers, so shownParts() gives 2 for a person still lying there and 0 once it has
        // been taken away; a 1 would mean only part of the model was hidden.
        for (const char* part : {"Torso", "Head"}) scene->createObject(part, person)->addComponent<MeshRenderer>();
        return o->addComponent<T>();
    }
    // Counts the renderers' own enabled flags rather than asking whether the person object is
    // active, because a spot hides the model by its renderers and leaves the object on. Works only
    // on objects built by spot(), where child 1 is the person.
    static int shownParts(Component& spot) {
        int n = 0;
        for (MeshRenderer* r : spot.transform().getChild(1).gameObject().getComponentsInChildren<MeshRenderer>(true))
            n += r->enabled();
        return n;
    }

    // Into the spot at the origin and out again; triggers see it after the next fixed steps.
    void enter(GameObject* who) {
        // At height 1 the two-unit-tall box stands on the ground plane and reaches well into the
        // trigger's radius of 2.
        who->transform().setPosition({0, 1, 0});
        frames(3);
    }
    // Runs frames after the move as well, so that the exit is noticed before a following enter()
    // and the two do not merge into one stay.
    void leave(GameObject* who) {
        who->transform().setPosition(kAway);
        frames(3);
    }

    // Fifty units from the origin against a trigger radius of 2, so a parked body touches no spot.
    static constexpr glm::vec3 kAway{-50, 1, 0};
    GameObject* robot = nullptr;
};

// Counts raises of a class-wide event and when the last one came, for as long as it lives.
template <class E>
struct Heard {
    // The subscription is keyed by this object's address and the callback writes through it, so a
    // Heard has to stay where it was constructed.
    explicit Heard(E& e) : event(e) {
        event.subscribe(this, [this] {
            ++count;
            at = Time::time();
        });
    }
    // The event outlives the test, so without this a raise in a later test would call into a
    // destroyed counter.
    ~Heard() { event.unsubscribe(this); }
    E& event;
    int count = 0;
    // Stays -1 until the first raise, which no engine time can be mistaken for.
    double at = -1;
};

// --- the three triggers ---------------------------------------------------------------------

TEST_F(Rescue, ReachingThePersonShowsTheDropPointTakesThePersonAndTheMarkerAwayOnce) {
    // The drop point starts hidden and the marker, child 0, starts shown, so both checks after the
    // entry need a real change to pass.
    auto* pickUp = spot<PickUpHandler>("PickUpSpot");
    GameObject* finalSpot = scene->createObject("FinalSpot");
    finalSpot->setActive(false);
    pickUp->finalSpot = finalSpot;
    pickUp->mapPoint = &pickUp->transform().getChild(0).gameObject();
    Heard heard(PickUpHandler::OnPickingPosition);
    frames(2);

    enter(robot);
    EXPECT_TRUE(pickUp->once);
    EXPECT_EQ(heard.count, 1);
    EXPECT_TRUE(finalSpot->activeSelf());
    EXPECT_FALSE(pickUp->mapPoint->activeSelf());
    EXPECT_EQ(shownParts(*pickUp), 0);
    // The model object itself stays, only its renderers go.
    EXPECT_TRUE(pickUp->transform().getChild(1).gameObject().activeSelf());

    // Coming back changes nothing: the drop point someone hid again stays hidden.
    leave(robot);
    // Hidden by hand so that a second reaction would give itself away by showing it again; left
    // active, the check below could not tell the two apart.
    finalSpot->setActive(false);
    enter(robot);
    EXPECT_EQ(heard.count, 1);
    EXPECT_FALSE(finalSpot->activeSelf());
}

// Which bodies each trigger reacts to; the others pass through without using up the spot.
struct EntryCase {
    // Becomes the end of the generated test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    // Compared as text in the test body; anything other than PickUpHandler or DropPerson is built
    // as a FinalSpotHandler.
    const char* spotType;
    const char* tag;
    bool reacts;
};

class Entries : public Rescue, public ::testing::WithParamInterface<EntryCase> {};

// One body serves three handler types: each branch builds its spot, then keeps a pointer to its
// once flag and a plain Component pointer, so the checks below need not know the type.
TEST_P(Entries, ThePlayerCountsAndAVehicleToPickUpOrFinish) {
    const EntryCase& c = GetParam();
    GameObject* other = mover("Visitor", c.tag);
    int raised = 0;
    const std::string type = c.spotType;
    bool* once = nullptr;
    Component* s = nullptr;
    if (type == "PickUpHandler") {
        auto* h = spot<PickUpHandler>("Spot");
        once = &h->once;
        s = h;
        // The callback holds a reference to the local counter, so it has to be unsubscribed before
        // the test returns.
        PickUpHandler::OnPickingPosition.subscribe(this, [&raised] { ++raised; });
    } else if (type == "DropPerson") {
        auto* h = spot<DropPerson>("Spot");
        once = &h->once;
        s = h;
        DropPerson::OnDropingPosition.subscribe(this, [&raised] { ++raised; });
    } else {
        auto* h = spot<FinalSpotHandler>("Spot");
        once = &h->once;
        s = h;
        FinalSpotHandler::LevelCompleteHandler.subscribe(this, [&raised] { ++raised; });
    }
    frames(2);
    enter(other);
    // Long enough for the final spot, which raises its event only two seconds after the entry; the
    // same wait serves the other spots.
    seconds(2.5);
    EXPECT_EQ(*once, c.reacts);
    EXPECT_EQ(raised, c.reacts ? 1 : 0);
    // Both parts hidden after a reaction, both still drawn otherwise.
    EXPECT_EQ(shownParts(*s), c.reacts ? 0 : 2);

    // A spot the wrong body passed through still works for the robot.
    if (!c.reacts) {
        // The first visitor is still standing in the trigger, so this also shows that its presence
        // does not block the robot. The counter was 0 until here, so exactly 1 means the robot
        // alone set the spot off.
        enter(robot);
        seconds(2.5);
        EXPECT_EQ(raised, 1);
    }
    // All three are cleared whichever branch ran, with the fixture as the key that was used to
    // subscribe.
    PickUpHandler::OnPickingPosition.unsubscribe(this);
    DropPerson::OnDropingPosition.unsubscribe(this);
    FinalSpotHandler::LevelCompleteHandler.unsubscribe(this);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, Entries,
    ::testing::Values(EntryCase{"PickUpByPlayer", "PickUpHandler", "Player", true},
                      EntryCase{"PickUpByVehicle", "PickUpHandler", "Vehicle", true},
                      EntryCase{"PickUpByTraffic", "PickUpHandler", "Untagged", false},
                      EntryCase{"DropByPlayer", "DropPerson", "Player", true},
                      EntryCase{"DropByVehicle", "DropPerson", "Vehicle", false},
                      EntryCase{"FinalByPlayer", "FinalSpotHandler", "Player", true},
                      EntryCase{"FinalByVehicle", "FinalSpotHandler", "Vehicle", true},
                      EntryCase{"FinalByTraffic", "FinalSpotHandler", "Untagged", false}),
    [](const ::testing::TestParamInfo<EntryCase>& i) { return std::string(i.param.name); });

// Pins the delay from both sides: nothing at 1.9 s, done at 2.1 s, and the time of the raise
// within 2/60 s of two seconds.
TEST_F(Rescue, TheLevelCompletesTwoSecondsAfterTheFinalSpotIsEnteredAndOnlyOnce) {
    auto* final = spot<FinalSpotHandler>("FinalSpot");
    Heard heard(FinalSpotHandler::LevelCompleteHandler);
    frames(2);
    // Moved directly instead of through enter(), whose three frames would blur the moment of entry
    // that the delay is measured from.
    robot->transform().setPosition({0, 1, 0});
    auto logged = [] {
        const auto& l = log::lines();
        return std::any_of(l.begin(), l.end(), [](const std::string& s) { return s.find("Detected _1") != std::string::npos; });
    };
    while (!logged()) frames(1);
    // Read right after the frame in which the detection message turned up in the log, so it is at
    // most about a frame from the real start of the wait.
    const double entered = Time::time();

    seconds(1.9);
    EXPECT_EQ(heard.count, 0);
    EXPECT_EQ(shownParts(*final), 2); // the marker stays up until the level ends
    seconds(0.2);
    EXPECT_EQ(heard.count, 1);
    EXPECT_NEAR(heard.at - entered, 2.0, slack(1));
    EXPECT_EQ(shownParts(*final), 0);

    // Driving out and back in with the bike is the same attempt.
    leave(robot);
    // A vehicle is accepted by a final spot too, so only the spot's memory of the first entry can
    // keep this one from completing the level again.
    GameObject* bike = mover("Bike", "Vehicle");
    enter(bike);
    seconds(3);
    EXPECT_EQ(heard.count, 1);
}

// --- swapping the lying person for the carried one --------------------------------------------

struct SwitchCase {
    // Value given to the shared current level before the swap. The two lists name the slots that
    // must change; a slot in neither list must keep its starting state.
    int level;
    std::vector<const char*> hidden;
    std::vector<const char*> shown;
};

class Switching : public Rescue, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switching, EachLevelSwapsItsOwnPersonsAndNoOthers) {
    const SwitchCase& c = GetParam();
    auto* h = scene->createObject("Persons")->addComponent<PersonSwitchingHandler>();
    // Every slot gets its own object: lying ones start shown, carried ones hidden.
    std::vector<std::pair<std::string, GameObject*>> slots;
    // Points one slot of the handler at a fresh object and remembers it under the slot's name. The
    // starting state comes from the name: anything with Lying in it starts shown, the rest hidden.
    auto make = [&](Ref<GameObject>& ref, const char* name) {
        GameObject* o = scene->createObject(name);
        o->setActive(std::string(name).find("Lying") != std::string::npos);
        ref = o;
        slots.emplace_back(name, o);
    };
// Turns the field name into the text stored beside its object, so the names in the case lists must
// match the fields letter for letter.
#define SLOT(f) make(h->f, #f)
    SLOT(level1LyingPerson); SLOT(level1PersonInHand); SLOT(level2LyingPerson); SLOT(level2PersonInHand);
    SLOT(level3LyingPerson); SLOT(level3PersonInHand); SLOT(level4LyingPerson); SLOT(level4PersonInHand);
    SLOT(level5LyingPerson); SLOT(level5PersonInHand); SLOT(level6LyingPerson); SLOT(level6PersonInHand);
    SLOT(level8LyingPerson); SLOT(level8PersonInHand); SLOT(level9LyingPerson); SLOT(level9PersonInHand);
    SLOT(level13LyingPerson); SLOT(level13PersonInHand); SLOT(level14LyingPerson1); SLOT(level14LyingPerson2);
    SLOT(level14PersonInHand); SLOT(level15LyingPerson1); SLOT(level15LyingPerson2); SLOT(level15PersonInHand);
    SLOT(level16LyingPerson1); SLOT(level16LyingPerson2); SLOT(level16PersonInHand);
#undef SLOT
    // Set before the call, because the handler takes the level from this shared value; the check
    // after the call sees that it kept a copy in its own field.
    GameConstants::currentLevel = c.level;
    h->SwitchPersons();
    EXPECT_EQ(h->currentLevel, c.level);
    for (auto& [name, o] : slots) {
        // Starts from the state make() gave the object, then applies the lists. For level 4,
        // level3LyingPerson goes from shown to hidden and level3PersonInHand from hidden to shown,
        // while every other slot keeps its first value.
        const bool lying = name.find("Lying") != std::string::npos;
        bool expected = lying;
        for (const char* n : c.hidden)
            if (name == n) expected = false;
        for (const char* n : c.shown)
            if (name == n) expected = true;
        EXPECT_EQ(o->activeSelf(), expected) << name;
    }
}

// The level and the number in the slot's name often differ: level 1 swaps the level2 pair, 4 the
// level3 pair, 9 the level1 pair and 11 the level8 pair. Levels 13, 14 and 16 use their own, the
// last two with two lying persons for one carried. The cases with empty lists must leave every
// slot alone.
INSTANTIATE_TEST_SUITE_P(
    Rescue, Switching,
    ::testing::Values(SwitchCase{0, {}, {}}, SwitchCase{3, {}, {}}, SwitchCase{5, {}, {}}, SwitchCase{8, {}, {}},
                      SwitchCase{10, {}, {}}, SwitchCase{17, {}, {}},
                      SwitchCase{1, {"level2LyingPerson"}, {"level2PersonInHand"}},
                      SwitchCase{4, {"level3LyingPerson"}, {"level3PersonInHand"}},
                      SwitchCase{9, {"level1LyingPerson"}, {"level1PersonInHand"}},
                      SwitchCase{11, {"level8LyingPerson"}, {"level8PersonInHand"}},
                      SwitchCase{13, {"level13LyingPerson"}, {"level13PersonInHand"}},
                      SwitchCase{14, {"level14LyingPerson1", "level14LyingPerson2"}, {"level14PersonInHand"}},
                      SwitchCase{16, {"level16LyingPerson1", "level16LyingPerson2"}, {"level16PersonInHand"}}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return "Level" + std::to_string(i.param.level); });

TEST_F(Rescue, SwitchingWithUnsetSlotsAndHidingTheCarriedPersonsWhateverTheLevel) {
    auto* h = scene->createObject("Persons")->addComponent<PersonSwitchingHandler>();
    GameConstants::currentLevel = 14;
    h->SwitchPersons(); // nothing wired: nothing to do, nothing breaks
    GameObject* carried14 = scene->createObject("Carried14");
    GameObject* carried15 = scene->createObject("Carried15");
    GameObject* carried16 = scene->createObject("Carried16");
    h->level14PersonInHand = carried14;
    h->level15PersonInHand = carried15;
    h->level16PersonInHand = carried16;
    // Belongs to none of the three slots filled in above, so whatever is hidden next is not picked
    // by the level.
    GameConstants::currentLevel = 2;
    // Takes down the carried persons of 14 and 15 and leaves the one of 16 standing, with the
    // remaining slots still unset.
    h->HidePersonInHand();
    EXPECT_FALSE(carried14->activeSelf());
    EXPECT_FALSE(carried15->activeSelf());
    EXPECT_TRUE(carried16->activeSelf());
}

// --- opening scenes ---------------------------------------------------------------------------

// A straight path and an object that follows it.
PathFollower* follower(Scene& scene, const char* name, float length = 40) {
    // Two points along z make a path whose length sets the driving time: at speed 10 the default
    // 40 units last 4 s and 200 units last 20 s.
    auto* path = scene.createObject((std::string(name) + "Path").c_str())->addComponent<WaypointPath>();
    path->points = {{0, 0, 0}, {0, 0, length}};
    // The points are assigned directly, so the path is rebuilt before a follower is given it.
    path->rebuild();
    auto* f = scene.createObject(name)->addComponent<PathFollower>();
    f->path = path;
    f->speed = 10;
    return f;
}

// Lets a test start an object in a chosen state, usually the opposite of the one it expects at the
// end, so that a handler that did nothing would fail.
GameObject* shown(Scene& scene, const char* name, bool active) {
    GameObject* o = scene.createObject(name);
    o->setActive(active);
    return o;
}

// The checks fall at 1.9, 2.1, 4.4, 4.6, 5.1 and 6.1 s after activation, one on each side of the
// steps, so a step that comes early fails as surely as one that comes late.
TEST_F(Rescue, TheAccidentCrashesAtFourAndAHalfSecondsAndShowsTheObjectiveAtSix) {
    PathFollower* slow = follower(*scene, "SlowCar");
    GameObject* fast = shown(*scene, "FastCar", true);
    GameObject* particle = shown(*scene, "HitParticle", false);
    GameObject* dying = shown(*scene, "DyingPerson", false);
    GameObject* damaged = shown(*scene, "DamagedCar", false);
    GameObject* cam = shown(*scene, "CutSceneCam", true);
    GameObject* dummy = shown(*scene, "DummySpot", false);
    GameObject* holder = scene->createObject("Accident");
    // Kept inactive while the handler is added and wired, so the sequence begins at the
    // setActive(true) below, with all fields set and at a known time.
    holder->setActive(false);
    auto* h = holder->addComponent<AccidentHandler>();
    h->fastCar = fast;
    h->slowCar = &slow->gameObject();
    h->hitParticle = particle;
    h->dyingPerson = dying;
    h->damagedCar = damaged;
    h->cutSceneCam = cam;
    h->dummySpot = dummy;
    h->timeDelay = 2;
    h->timeOfHit = 3;
    Heard objective(AccidentHandler::ShowLevelObjective);
    const double start = Time::time();
    holder->setActive(true);
    // No frame has run since the activation, so the engine sound must be started by the activation
    // itself.
    EXPECT_EQ(cues("SetCarEngineSound", true), 1);

    seconds(1.9);
    EXPECT_FALSE(slow->isMoving());
    seconds(0.2);
    EXPECT_TRUE(slow->isMoving());
    seconds(2.3); // 4.4 s
    EXPECT_EQ(cues("PlayCarCrashSound"), 0);
    seconds(0.2);
    EXPECT_EQ(cues("PlayCarCrashSound"), 1);
    EXPECT_EQ(cues("SetCarEngineSound", false), 1);
    // The particle comes a little after the crash sound: still off at 4.6 s, on by 5.1 s, and off
    // again in the final list.
    EXPECT_FALSE(particle->activeSelf());
    seconds(0.5); // 5.1 s
    EXPECT_TRUE(particle->activeSelf());
    EXPECT_EQ(objective.count, 0);
    seconds(1.0);
    EXPECT_EQ(objective.count, 1);
    // The scene is a chain of waits, each of which may end a frame late, hence the wider tolerance
    // of 5/60 s.
    EXPECT_NEAR(objective.at - start, 6.0, slack(4));
    for (auto [o, on] : std::initializer_list<std::pair<GameObject*, bool>>{
             {cam, false}, {damaged, true}, {fast, false}, {&slow->gameObject(), false}, {dying, true}, {particle, false}, {dummy, true}})
        EXPECT_EQ(o->activeSelf(), on) << o->name();
}

TEST_F(Rescue, TheAmbulanceSplutters) {
    // The path is long enough that the ambulance is still driving when the breakdown comes at
    // about five seconds; on the default length it would reach the end after 4 s.
    PathFollower* ambulance = follower(*scene, "Ambulance", 200);
    ambulance->moveOnStart = true;
    GameObject* patient = shown(*scene, "Patient", false);
    GameObject* driver = shown(*scene, "Driver", false);
    GameObject* cam = shown(*scene, "CutSceneCam", true);
    GameObject* pickingSpot = shown(*scene, "PickingSpot", false);
    GameObject* parked = shown(*scene, "DummyAmbulance", false);
    // This holder is active from the start, so the fields below have to be filled in before the
    // first frame runs.
    auto* h = scene->createObject("Breakdown")->addComponent<AmbulanceHandler>();
    h->patient = patient;
    h->ambulanceDriver = driver;
    h->cutSceneCam = cam;
    h->pickingSpot = pickingSpot;
    h->dummyAmbulance = parked;
    h->ambulance = ambulance;
    Heard objective(AmbulanceHandler::ShowLevelObjective);
    const double start = Time::time();
    frames(1);

    // From here the checks fall near 4.9, 5.1, 5.9, 8.7 and 8.9 s: driving, spluttering, stopped,
    // then just before and just after the objective at 8.8 s.
    seconds(4.9);
    EXPECT_TRUE(ambulance->isMoving());
    EXPECT_EQ(cues("SetIgnitionFailureSound"), 0);
    seconds(0.2);
    EXPECT_EQ(cues("SetIgnitionFailureSound", true), 1);
    // During the splutter the ambulance is only paused; by 5.9 s it is neither moving nor paused,
    // which tells a full stop from a pause that was never lifted.
    EXPECT_TRUE(ambulance->isPaused());
    seconds(0.8); // 5.9 s
    EXPECT_EQ(cues("SetIgnitionFailureSound", false), 1);
    EXPECT_FALSE(ambulance->isMoving());
    EXPECT_FALSE(ambulance->isPaused());
    seconds(2.8); // 8.7 s
    EXPECT_EQ(objective.count, 0);
    seconds(0.2);
    EXPECT_EQ(objective.count, 1);
    EXPECT_NEAR(objective.at - start, 8.8, slack(4));
    for (auto [o, on] : std::initializer_list<std::pair<GameObject*, bool>>{
             {cam, false}, {patient, true}, {driver, true}, {pickingSpot, true}, {parked, true}, {&ambulance->gameObject(), false}})
        EXPECT_EQ(o->activeSelf(), on) << o->name();
}

// Seconds from activation until the pedestrian starts walking, and from then until the hit. Their
// sum plus six is when the objective is due.
struct HitCase {
    float walkingDelay;
    float hitDelay;
};

class PersonHit : public Rescue, public ::testing::WithParamInterface<HitCase> {};

TEST_P(PersonHit, ThePedestrianIsHitAfterWalkingAndTheObjectiveFollowsSixSecondsLater) {
    const HitCase c = GetParam();
    PathFollower* walker = follower(*scene, "Pedestrian");
    // At 2 units a second the 40-unit path lasts 20 s, so the pedestrian stops because of the hit
    // and not because the path ran out.
    walker->speed = 2;
    auto* animator = walker->gameObject().addComponent<Animator>();
    // The animator is built by hand, so the flag is declared here, starting at 0; the check after
    // the hit then needs it to have been set.
    animator->parameters = {{"Stumble", ParameterType::Bool, 0}};
    auto* wheels = scene->createObject("Wheels")->addComponent<ClipPlayer>();
    AnimationClip spin;
    spin.name = "drive";
    spin.length = 1;
    // The clip is only one second long. Without looping it would end by itself before most hits,
    // and finding the wheels still afterwards would prove nothing.
    spin.wrap = WrapMode::Loop;
    wheels->clips.clips.push_back(spin);
    wheels->defaultClip = "drive";
    GameObject* spotObject = shown(*scene, "PickingSpot", false);
    GameObject* injured = shown(*scene, "Injured", false);
    GameObject* cam = shown(*scene, "CutSceneCam", true);
    GameObject* traffic = shown(*scene, "Traffic", true);
    GameObject* holder = scene->createObject("PersonHit");
    holder->setActive(false);
    auto* h = holder->addComponent<PersonHitHandler>();
    h->walkingPerson = &walker->gameObject();
    h->pickingSpot = spotObject;
    h->cutSceneCam = cam;
    h->wheelAnims = {wheels};
    h->walkingDelay = c.walkingDelay;
    h->hitDelay = c.hitDelay;
    h->realInjuredPerson = injured;
    h->trafficCar = traffic;
    Heard objective(PersonHitHandler::ShowLevelObjective);
    // Gives the wheels a frame to start their default clip, so that the stop at the hit is a real
    // change.
    frames(1);
    EXPECT_TRUE(wheels->isPlaying());
    const double start = Time::time();
    holder->setActive(true);
    EXPECT_FALSE(traffic->activeSelf()) << "traffic is held back from the start";
    frames(1);
    // The test sets neither of these fields; the handler has to find both components on the
    // walking person by itself.
    EXPECT_EQ(h->walkingPersonMovement.get(), walker);
    EXPECT_EQ(h->walk.get(), animator);

    // The extra 0.1 s carries through all the waits below, so each check falls just after its
    // step. With delays of 1 and 3 they come at about 1.1, 4.1 and 10.1 s.
    seconds(c.walkingDelay + 0.1);
    EXPECT_EQ(walker->isMoving(), true);
    seconds(c.hitDelay);
    EXPECT_FALSE(walker->isMoving());
    EXPECT_EQ(cues("PlayOuchSound"), 1);
    EXPECT_TRUE(animator->getBool("Stumble"));
    EXPECT_FALSE(wheels->isPlaying());
    EXPECT_EQ(objective.count, 0);

    seconds(6.0);
    EXPECT_EQ(objective.count, 1);
    EXPECT_NEAR(objective.at - start, c.walkingDelay + c.hitDelay + 6.0, slack(3));
    for (auto [o, on] : std::initializer_list<std::pair<GameObject*, bool>>{
             {cam, false}, {spotObject, true}, {injured, true}, {&walker->gameObject(), false}, {traffic, true}})
        EXPECT_EQ(o->activeSelf(), on) << o->name();
}

// The second case has no walking delay, so the pedestrian must set off at once; the third is hit
// after only half a second of walking. The objective is due at 10, 8.5 and 8.5 s.
INSTANTIATE_TEST_SUITE_P(Rescue, PersonHit, ::testing::Values(HitCase{1.0f, 3.0f}, HitCase{0.0f, 2.5f}, HitCase{2.0f, 0.5f}));

// --- the gameplay manager's side -----------------------------------------------------------

TEST_F(Rescue, ReachingThePersonStandsTheRobotAtThePickUpPointAndBringsUpThePickUpButton) {
    GameObject* hudObject = scene->createObject("HUD");
    auto* hud = hudObject->addComponent<GpUiManager>();
    GameObject* button = shown(*scene, "PickUpButton", false);
    hud->rescueControls = {button};
    GameObject* point = scene->createObject("PickUpPoint");
    point->transform().setPosition({3, 0, 7});
    // A quarter turn about the vertical axis, so that a robot which takes over only the position
    // is caught by the facing check.
    point->transform().setRotation(glm::quat(glm::radians(glm::vec3(0, 90, 0))));
    GameObject* managerObject = scene->createObject("GamePlayManager");
    // Inactive until the player and the HUD are set, so the manager does not wake up without them.
    managerObject->setActive(false);
    auto* manager = managerObject->addComponent<GamePlayManager>();
    manager->myPlayer = robot;
    manager->gpUiManager = hud;
    managerObject->setActive(true);
    // Has to be known before the robot enters the spot, since the entry is what moves the robot
    // there.
    manager->SetPickUpPosition(point);

    // Nothing here gives the spot a reference to the manager or the other way round; the entry has
    // to reach the manager without one.
    auto* pickUp = spot<PickUpHandler>("PickUpSpot");
    frames(2);
    enter(robot);
    EXPECT_TRUE(pickUp->once);
    EXPECT_TRUE(button->activeSelf());
    const glm::vec3 at = robot->transform().position();
    EXPECT_NEAR(glm::distance(at, glm::vec3(3, 0, 7)), 0.0f, 1e-4f);
    // The turn of 90 degrees takes the forward axis (0, 0, 1) to (1, 0, 0), so x alone is enough
    // to check the facing.
    const glm::vec3 forward = robot->transform().rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
    managerObject->setActive(false);
}

} // namespace
} // namespace iw::game

/*
 * Plays the tutorial from its opening fade until it switches itself off, with physics running so
 * that walking into a trigger moves it on. The fixture wires the panel, hints, buttons, fade
 * image, player and two walk points to a handler on an inactive holder, and a test starts it by
 * activating that holder. After that, waits, walk points and calls to FlyButtonClicked drive the
 * steps. The fade tests sample the image each frame and rebuild its steps, while the hint enabler
 * tests add a trigger zone and a parked car to the same scene.
 */
#include "game/levels/TutorialHandler.h"
#include "game/levels/TutorialWalkPoint.h"
#include "game/levels/Tutorial_Show_Enabler.h"
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "kits/joystick/Joystick.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace iw::game {
namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60;

// Counts raises of a class-wide event for as long as it lives.
struct Heard {
    // The subscription is keyed by this object's address and its callback writes into this object,
    // so a Heard has to stay where it was built and is not to be copied.
    explicit Heard(Event<>& e) : event(e) {
        event.subscribe(this, [this] {
            ++count;
            at = Time::time();
        });
    }
    // The event belongs to the class and outlives the test, so a subscription left behind would be
    // called later with a dead object.
    ~Heard() { event.unsubscribe(this); }
    Event<>& event;
    int count = 0;
    // Game time of the latest raise; -1 means that none has been heard.
    double at = -1;
};

// The tutorial's scene: its panel, fly button, hints, black image, the joystick, the robot (a
// body moved by hand), the start point and the two walk points, with physics for the points.
class Tutorial : public GamePhysicsTest {
protected:
    Tutorial() {
        scene = &engine.loadSceneNow("tutorial");
        scene->createObject("SoundManager")->addComponent<SoundManager>();
        robot = scene->createObject("Robot");
        robot->setTag("Player");
        // Far from both walk points, whose boxes reach 2 units to each side of x = 20 and x = 40,
        // so nothing is entered before a test moves the robot.
        robot->transform().setPosition(kAway);
        robot->addComponent<BoxCollider>()->size = {1, 2, 1};
        robot->addComponent<Rigidbody>()->isKinematic = true;

        holder = scene->createObject("Tutorial");
        // Switched off before the handler is added, so that the handler does not start until its
        // fields are filled and the test activates the holder.
        holder->setActive(false);
        h = holder->addComponent<TutorialHandler>();
        // The first entry is a filler: the opening walk keeps the label's own text, and the look
        // step shows the entry at index 1.
        h->tutorialTexts = {"unused", "look", "fly", "pointer", "joystick", "map", "finish"};
        heading = shown("Heading", false);
        h->tutorialHeading = heading;
        label = scene->createObject("Label", heading)->addComponent<ui::Text>();
        label->text = "walk";
        h->tutorialTextField = label;
        h->FlyButton = flyButton = shown("FlyButton", false);
        touch = {shown("TouchHint0", false), shown("TouchHint1", false)};
        h->touchDetails = {touch[0], touch[1]};
        h->pointerToFly = pointer = shown("Pointer", false);
        h->mapData = map = shown("MapHint", false);
        GameObject* stickObject = shown("Joystick", true);
        stick = stickObject->addComponent<Joystick>();
        h->joyStickButton = stickObject;
        GameObject* blackObject = shown("Black", false);
        black = blackObject->addComponent<ui::Image>();
        h->blackImage = black;
        // With 0.1 s and 0.25 a whole fade takes about 2.3 s: 0.5 s clear, black at 0.8 s, the
        // robot moved at 1.4 s, the first step down at 1.9 s, clear at 2.2 s and hidden at 2.3 s.
        h->fadeDelay = 0.1f;
        h->fadeAmount = 0.25f;
        h->myPlayer = robot;
        GameObject* start = scene->createObject("StartPoint");
        start->transform().setPosition({5, 0, 5});
        h->StartPosition = start;
        first = walkPoint("FirstPoint", {20, 0, 0}, false);
        second = walkPoint("SecondPoint", {40, 0, 0}, true);
        h->playerPoint = &first->gameObject();
        h->secondPosition = &second->gameObject();
        // Hidden at first, so finding it active after the map hint proves that the handler showed
        // it.
        second->gameObject().setActive(false);
    }

    GameObject* shown(const char* name, bool on) {
        GameObject* o = scene->createObject(name);
        o->setActive(on);
        return o;
    }
    TutorialWalkPoint* walkPoint(const char* name, glm::vec3 at, bool last) {
        GameObject* o = scene->createObject(name);
        o->transform().setPosition(at);
        auto* trigger = o->addComponent<BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = {4, 4, 4};
        auto* p = o->addComponent<TutorialWalkPoint>();
        p->tutorialHandler = h;
        p->isLevelComplete = last;
        return p;
    }
    // Puts the robot straight into the point's box instead of moving it there. The robot's box is
    // 2 high and centred, so one unit up stands it at the point's height, and three frames give
    // physics time to report the contact.
    void walkTo(const TutorialWalkPoint* p) {
        robot->transform().setPosition(p->transform().position() + glm::vec3(0, 1, 0));
        frames(3);
    }
    void walkAway() {
        robot->transform().setPosition(kAway);
        frames(3);
    }
    // Runs until the black image is hidden again.
    void untilFaded() {
        // The first pass always runs a frame, because the image may still be hidden when the
        // holder has just been activated. The cap of 600 frames ends a fade that hangs, and leaves
        // the failure to the checks that follow.
        for (int i = 0; i < 600 && (black->gameObject().activeSelf() || i == 0); ++i) frames(1);
    }

    static constexpr glm::vec3 kAway{-50, 1, 0};
    GameObject* robot = nullptr;
    GameObject* holder = nullptr;
    TutorialHandler* h = nullptr;
    GameObject* heading = nullptr;
    ui::Text* label = nullptr;
    GameObject* flyButton = nullptr;
    std::vector<GameObject*> touch;
    GameObject* pointer = nullptr;
    GameObject* map = nullptr;
    Joystick* stick = nullptr;
    ui::Image* black = nullptr;
    TutorialWalkPoint* first = nullptr;
    TutorialWalkPoint* second = nullptr;
};

// --- the fade ------------------------------------------------------------------------------------

struct FadeCase {
    const char* name;
    float amount;
    float delay;
    std::vector<float> up;   // the alphas of the steps to black
    std::vector<float> down; // and back
};

class Fades : public Tutorial, public ::testing::WithParamInterface<FadeCase> {};

// Each step waits fadeDelay; the way to black ends with the first alpha above 0.9 and the way
// back with the first below 0.01. The robot is put back half a second after the last step up.
TEST_P(Fades, StepsToBlackAndBackWithTheRobotPutBackInTheDark) {
    const FadeCase& c = GetParam();
    h->fadeAmount = c.amount;
    h->fadeDelay = c.delay;
    // Any place other than the start point will do: the move is recognised by the robot standing
    // at exactly (5, 0, 5).
    robot->transform().setPosition({1, 2, 3});
    holder->setActive(true);
    struct Seen {
        float alpha;
        double at;
    };
    std::vector<Seen> steps;
    double placedAt = -1, hiddenAt = -1;
    // No alpha equals -1, so the first visible sample counts as a step and gives the time at which
    // the fade began.
    float last = -1;
    for (int i = 0; i < 1200 && hiddenAt < 0; ++i) {
        frames(1);
        // A step is a change of alpha seen while the image is visible, stamped with the frame in
        // which it was noticed. Frames that repeat the last alpha add nothing.
        if (black->color.a != last && black->gameObject().activeSelf()) steps.push_back({black->color.a, Time::time()});
        last = black->color.a;
        if (placedAt < 0 && robot->transform().position() == glm::vec3(5, 0, 5)) placedAt = Time::time();
        // The first frame is passed over, since a hidden image there could mean that the fade has
        // not begun.
        if (i > 0 && !black->gameObject().activeSelf()) hiddenAt = Time::time();
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().alpha, 0.0f) << "the fade starts clear";
    std::vector<float> up, down;
    size_t i = 1;
    // Splits the samples at the peak. For the Half case 0, 0.5, 1, 0.5, 0 the clear start is
    // skipped, 0.5 and 1 go up, and the fall to 0.5 ends the loop. The first step is taken without
    // a comparison, so up is not left empty when any step follows.
    for (; i < steps.size() && (up.empty() || steps[i].alpha > steps[i - 1].alpha); ++i) up.push_back(steps[i].alpha);
    for (; i < steps.size(); ++i) down.push_back(steps[i].alpha);
    EXPECT_EQ(up, c.up);
    EXPECT_EQ(down, c.down);
    // Timing: 0.5 s, the steps up fadeDelay apart, 0.5 s, the robot, 0.5 s, the steps down. A
    // wait ends on the first frame at or after its time, so each may run up to a frame over.
    auto near = [](double measured, double wanted, int waits) {
        return measured >= wanted - 1e-6 && measured <= wanted + waits * kFrame + 1e-6;
    };
    EXPECT_TRUE(near(steps[1].at - steps[0].at, 0.5, 1)) << steps[1].at - steps[0].at;
    // Starts at 2 because the first step has its own check above. The first step down is passed
    // over, as it is timed from the robot's move: with four steps up that is index 5.
    for (size_t k = 2; k < steps.size(); ++k)
        if (k != c.up.size() + 1) {
            EXPECT_TRUE(near(steps[k].at - steps[k - 1].at, c.delay, 1)) << "step " << k;
        }
    // Index 0 is the clear start, so the number of steps up is also the index of the black step: 4
    // in the Quarter case.
    const double topAt = steps[c.up.size()].at;
    // Two waits follow each other here, the delay after the last step and the half second, so two
    // frames of overrun are allowed. For Quarter that is 0.6 s.
    EXPECT_TRUE(near(placedAt - topAt, c.delay + 0.5, 2)) << placedAt - topAt;
    EXPECT_TRUE(near(steps[c.up.size() + 1].at - placedAt, 0.5, 1)) << steps[c.up.size() + 1].at - placedAt;
    EXPECT_TRUE(near(hiddenAt - steps.back().at, c.delay, 1)) << hiddenAt - steps.back().at;
    EXPECT_TRUE(heading->activeSelf()) << "the first walk starts after the fade";
}

// The amounts are binary fractions, so their sums are exact and the alphas can be compared without
// a tolerance. Eighth also tries the limits: 0.875 is not above 0.9, so one more step up follows,
// and 0.125 is not below 0.01, so the way back goes on to 0.
INSTANTIATE_TEST_SUITE_P(Amounts, Fades,
                         ::testing::Values(FadeCase{"Quarter", 0.25f, 0.1f, {0.25f, 0.5f, 0.75f, 1.0f}, {0.75f, 0.5f, 0.25f, 0.0f}},
                                           FadeCase{"Half", 0.5f, 0.2f, {0.5f, 1.0f}, {0.5f, 0.0f}},
                                           FadeCase{"Eighth", 0.125f, 0.05f,
                                                    {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f},
                                                    {0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the sequence -------------------------------------------------------------------------------

TEST_F(Tutorial, TheWholeSequenceFromTheFirstFadeToTheObjectSwitchingItselfOff) {
    // Both listeners are attached before the holder wakes, so raises in its very first frame would
    // be counted too.
    Heard disable(TutorialHandler::DisableJoyStick);
    Heard complete(TutorialHandler::LevelCompleteHandler);
    holder->setActive(true);
    frames(1);
    EXPECT_EQ(Journal::channel("sound").size() > 0, true);
    untilFaded();
    EXPECT_TRUE(heading->activeSelf());
    EXPECT_EQ(label->text, "walk") << "the scene's own text until the look step";

    // The first point, reached with the stick held: released, and the second fade.
    stick->setOffset({1000, 0});
    // The axis is set by hand beside the stick's offset, so that both have to be cleared on
    // arrival. Resetting the stick alone would leave the axis at 1.
    Input::setAxis("Horizontal", 1);
    walkTo(first);
    EXPECT_TRUE(first->once);
    EXPECT_EQ(disable.count, 1);
    EXPECT_FALSE(first->gameObject().activeSelf());
    EXPECT_FALSE(heading->activeSelf());
    EXPECT_EQ(stick->value(), glm::vec2(0.0f));
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    EXPECT_TRUE(black->gameObject().activeSelf());
    untilFaded();

    // Look pad: the hints for six seconds, then the fly button.
    EXPECT_TRUE(heading->activeSelf());
    EXPECT_EQ(label->text, "look");
    EXPECT_TRUE(touch[0]->activeSelf() && touch[1]->activeSelf());
    // Checks at 5.9 s and 6.1 s enclose the six-second wait, which shows that the change comes
    // neither early nor late.
    seconds(5.9);
    EXPECT_FALSE(flyButton->activeSelf());
    seconds(0.2);
    EXPECT_FALSE(touch[0]->activeSelf() || touch[1]->activeSelf());
    EXPECT_EQ(label->text, "fly");
    EXPECT_TRUE(flyButton->activeSelf());

    // First press: the pointer for six seconds, the joystick for six, then the map and point.
    h->FlyButtonClicked();
    EXPECT_TRUE(h->isFlying);
    EXPECT_FALSE(flyButton->activeSelf());
    EXPECT_EQ(label->text, "pointer");
    EXPECT_TRUE(touch[0]->activeSelf());
    EXPECT_FALSE(touch[1]->activeSelf());
    EXPECT_TRUE(pointer->activeSelf());
    // Hidden by the test itself, so that finding it active later proves that the joystick step
    // shows it.
    stick->gameObject().setActive(false);
    seconds(6.05);
    EXPECT_EQ(label->text, "joystick");
    EXPECT_FALSE(pointer->activeSelf());
    EXPECT_FALSE(touch[0]->activeSelf()) << "the look hint goes with the pointer, not at the tutorial's end";
    EXPECT_TRUE(stick->gameObject().activeSelf());
    EXPECT_FALSE(map->activeSelf());
    // Together with the 6.05 s before, 12.05 s have passed since the press: two waits of six
    // seconds and 0.05 s for the frames by which they overrun.
    seconds(6.0);
    EXPECT_EQ(label->text, "map");
    EXPECT_TRUE(map->activeSelf());
    EXPECT_TRUE(second->gameObject().activeSelf());
    EXPECT_FALSE(flyButton->activeSelf()) << "no press possible during the twelve seconds";

    // The final point: the last text and the fly button.
    walkTo(second);
    // The second point raises the same event as the first, but it was built with isLevelComplete
    // set, and arriving there brings the closing text in place of another fade.
    EXPECT_EQ(disable.count, 2);
    EXPECT_FALSE(map->activeSelf());
    EXPECT_FALSE(second->gameObject().activeSelf());
    EXPECT_TRUE(heading->activeSelf());
    EXPECT_EQ(label->text, "finish");
    EXPECT_TRUE(flyButton->activeSelf());
    EXPECT_FALSE(black->gameObject().activeSelf()) << "no fade at the final point";

    // Second press: the level is done four seconds later, the tutorial gone a second after.
    const double pressedAt = Time::time();
    // The same call as the first press. What it does depends on how far the tutorial has come: now
    // it ends the level instead of showing the pointer.
    h->FlyButtonClicked();
    EXPECT_FALSE(flyButton->activeSelf());
    EXPECT_FALSE(heading->activeSelf());
    seconds(3.9);
    EXPECT_EQ(complete.count, 0);
    seconds(0.2);
    EXPECT_EQ(complete.count, 1);
    // Heard took the time inside the raise, so the wait can be checked to two frames, closer than
    // the 3.9 s and 4.1 s checks above.
    EXPECT_NEAR(complete.at - pressedAt, 4.0, 2 * kFrame);
    EXPECT_TRUE(holder->activeSelf());
    // 5.1 s after the press, just past the switch-off due one second after the level's end.
    seconds(1.0);
    EXPECT_FALSE(holder->activeSelf());
    EXPECT_EQ(complete.count, 1);
}

TEST_F(Tutorial, EnteringTheFirstPointTwiceStartsTheSecondFadeOnce) {
    Heard disable(TutorialHandler::DisableJoyStick);
    holder->setActive(true);
    untilFaded();
    first->gameObject().setActive(true); // even when it is still there to walk into
    walkTo(first);
    // Reaching the point hides it, so it is shown again by hand. Walking off and back then gives a
    // new contact, and the event still has to stay at one raise.
    first->gameObject().setActive(true);
    walkAway();
    walkTo(first);
    EXPECT_EQ(disable.count, 1);
    // One fade: it is over at its normal length and does not start again.
    untilFaded();
    // A fade keeps its image visible for about 2.3 s with these settings, so one started late
    // would still be showing at the end of this wait.
    seconds(0.5);
    EXPECT_FALSE(black->gameObject().activeSelf());
}

TEST_F(Tutorial, OnlyThePlayerReachesAWalkPoint) {
    Heard disable(TutorialHandler::DisableJoyStick);
    holder->setActive(true);
    untilFaded();
    robot->setTag("Enemy");
    walkTo(first);
    EXPECT_FALSE(first->once);
    EXPECT_EQ(disable.count, 0);
    walkAway();
    // The tag is changed while the robot is away. It has to enter again, because the visit made as
    // an enemy was already turned down.
    robot->setTag("Player");
    walkTo(first);
    EXPECT_TRUE(first->once);
}

// A list too short for the steps leaves the panel's text as it was instead of failing.
TEST_F(Tutorial, AShortTextListKeepsTheLastTextItHas) {
    h->tutorialTexts = {"unused", "look"};
    // With no hint objects at all, the steps that would switch them still have to run through.
    h->touchDetails.clear();
    holder->setActive(true);
    untilFaded();
    // Starts the second fade directly, without a walk to the first point.
    h->JoyStickTutorialEnd();
    untilFaded();
    seconds(6.1);
    EXPECT_EQ(label->text, "look");
    h->FlyButtonClicked();
    // Past both six-second waits. The map must be up although the steps on the way had no text to
    // show: a missing entry skips the text, not the step.
    seconds(12.1);
    EXPECT_EQ(label->text, "look");
    EXPECT_TRUE(map->activeSelf());
}

// --- the hint enabler -----------------------------------------------------------------------------

class HintEnabler : public Tutorial {
protected:
    // Stores the given value under Tutorial_Done before the zone exists, then builds the zone and
    // runs two frames, so the component starts with the value in place. The store is global, so
    // each test passes its own value instead of relying on what an earlier one left.
    Tutorial_Show_Enabler* enabler(int done) {
        KeyValueStore::global().setInt("Tutorial_Done", done);
        car = scene->createObject("ParkedCar");
        // High above the zone and without gravity, so the parked car stays put and cannot set off
        // the trigger itself.
        car->transform().setPosition({0, 50, 0});
        car->addComponent<BoxCollider>();
        carBody = car->addComponent<Rigidbody>();
        carBody->useGravity = false;
        button = scene->createObject("TransformButton");
        button->addComponent<ClipPlayer>();
        buttonAnimator = button->addComponent<Animator>();
        // Switched off here, so that finding it enabled proves that the zone did it.
        buttonAnimator->setEnabled(false);
        GameObject* zone = scene->createObject("HintZone");
        zone->transform().setPosition({60, 0, 0});
        auto* trigger = zone->addComponent<BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = {6, 4, 6};
        auto* e = zone->addComponent<Tutorial_Show_Enabler>();
        e->car = car;
        e->transformButton = button;
        frames(2);
        return e;
    }
    // A player car whose collider sits on a child of the tagged root.
    void driveIn(const char* rootTag) {
        GameObject* root = scene->createObject("PlayerCar");
        root->setTag(rootTag);
        // The car is created inside the zone, whose box reaches 3 units from x = 60. The contact
        // comes from the overlap, without any driving.
        root->transform().setPosition({60, 1, 0});
        GameObject* body = scene->createObject("Body", root);
        body->addComponent<BoxCollider>();
        root->addComponent<Rigidbody>()->isKinematic = true;
        frames(3);
    }
    GameObject* car = nullptr;
    Rigidbody* carBody = nullptr;
    GameObject* button = nullptr;
    Animator* buttonAnimator = nullptr;
};

TEST_F(HintEnabler, APlayerCarFreezesTheCarAndStartsTheButton) {
    Tutorial_Show_Enabler* e = enabler(0);
    EXPECT_TRUE(e->gameObject().activeSelf());
    driveIn("PlayerCar");
    EXPECT_TRUE(carBody->isKinematic);
    EXPECT_TRUE(buttonAnimator->enabled());
}

TEST_F(HintEnabler, OtherCarsAreIgnored) {
    enabler(0);
    // The same car at the same place with another root tag, so the tag alone makes the difference.
    driveIn("Vehicle");
    EXPECT_FALSE(carBody->isKinematic);
    EXPECT_FALSE(buttonAnimator->enabled());
}

TEST_F(HintEnabler, ADoneTutorialRemovesIt) {
    Tutorial_Show_Enabler* e = enabler(1);
    EXPECT_FALSE(e->gameObject().activeSelf());
}

} // namespace
} // namespace iw::game

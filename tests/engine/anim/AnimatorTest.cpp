/*
 * Drives an Animator with parameters and checks which state it is in and what its ClipPlayer
 * plays. The fixture loads one robot from three JSON tables that are tied together by name:
 * transitions name states and parameters, and states name clips. Tests change parameters or the
 * active set, step the game clock, then read the state back. Changes of parameter need at least
 * one frame to show, while a change of set shows at once.
 */
#include "engine/anim/Animator.h"
#include "tests/engine/core/Fixture.h"

namespace iw::test {
namespace {

// The clips jump and pickup give no wrap mode and last 0.5 s. The jump test waits 0.6 s, so a
// longer jump clip would break it.
const json kClips = json::parse(R"([
    {"name": "idle", "length": 1, "wrap": "loop"},
    {"name": "walk", "length": 1, "wrap": "loop"},
    {"name": "jump", "length": 0.5},
    {"name": "fly", "length": 1, "wrap": "loop"},
    {"name": "carry", "length": 1, "wrap": "loop"},
    {"name": "pickup", "length": 0.5}
])");

// The default of mode keeps the pickup transition closed until a test sets mode to 1. No default
// is given for speed, and a test below expects it to read 0.
const json kParameters = json::parse(R"([
    {"name": "speed", "type": "float"},
    {"name": "PickUp", "type": "bool"},
    {"name": "Jump", "type": "trigger"},
    {"name": "mode", "type": "int", "default": 0}
])");

// Order matters: baseC comes first and so is the set the animator starts in. Both conditions of
// idle to pickup must hold together. A speed of exactly 0.1 matches neither the > nor the < rule,
// so it moves the robot neither way. The other two sets name no default state and have one state
// each, which is the one entered.
const json kSets = json::parse(R"([
    {"name": "baseC", "defaultState": "idle",
     "states": [{"name": "idle", "clip": "idle"}, {"name": "walk", "clip": "walk"},
                {"name": "jump", "clip": "jump"}, {"name": "pickup", "clip": "pickup", "speed": 2}],
     "transitions": [
        {"from": "any", "to": "jump", "conditions": [{"param": "Jump"}], "fade": 0},
        {"from": "jump", "to": "idle", "exitTime": 1, "fade": 0},
        {"from": "idle", "to": "walk", "conditions": [{"param": "speed", "op": ">", "value": 0.1}]},
        {"from": "walk", "to": "idle", "conditions": [{"param": "speed", "op": "<", "value": 0.1}]},
        {"from": "idle", "to": "pickup", "conditions": [{"param": "PickUp"}, {"param": "mode", "op": "==", "value": 1}]}
     ]},
    {"name": "fly", "states": [{"name": "hover", "clip": "fly"}]},
    {"name": "baseCWithPersonInHand", "states": [{"name": "carryIdle", "clip": "carry"}]}
])");

class AnimatorTest : public EngineTest {
protected:
    // The robot is inactive while its components are added and filled, and is switched on once
    // clips, parameters and sets are all in place. The frame at the end lets the animator get
    // going, so each test begins in idle.
    AnimatorTest() {
        robot = scene->createObject("Robot");
        robot->setActive(false);
        player = robot->addComponent<ClipPlayer>();
        FieldTraits<ClipSet>::read(player->clips, kClips, nullptr);
        animator = robot->addComponent<Animator>();
        FieldTraits<std::vector<AnimatorParameter>>::read(animator->parameters, kParameters, nullptr);
        FieldTraits<std::vector<AnimationSet>>::read(animator->sets, kSets, nullptr);
        robot->setActive(true);
        frames(1);
    }
    // These objects are made through the scene, and the fixture never deletes them.
    GameObject* robot;
    ClipPlayer* player;
    Animator* animator;
};

// No clock step is needed here, because the constructor has already run one frame.
TEST_F(AnimatorTest, StartsInTheDefaultStateOfTheFirstSet) {
    EXPECT_EQ(animator->activeSetName(), "baseC");
    EXPECT_EQ(animator->currentState(), "idle");
    EXPECT_TRUE(player->isPlaying("idle"));
}

// A trigger that stayed set would match the transition from "any" again as soon as the robot was
// back in idle. The further second of waiting, and getBool() reading false, rule that out.
TEST_F(AnimatorTest, TriggerTakesOneTransitionAndIsConsumed) {
    animator->setTrigger("Jump");
    frames(1);
    EXPECT_EQ(animator->currentState(), "jump");
    EXPECT_FALSE(animator->getBool("Jump"));
    EXPECT_TRUE(player->isPlaying("jump"));
    seconds(0.6); // the jump clip ends, exit time takes it back
    EXPECT_EQ(animator->currentState(), "idle");
    seconds(1.0);
    EXPECT_EQ(animator->currentState(), "idle");
}

TEST_F(AnimatorTest, ResetTriggerCancelsAPendingTrigger) {
    // Resetting a trigger that is not set must do no harm, so this comes before the real set and
    // reset.
    animator->resetTrigger("Jump");
    animator->setTrigger("Jump");
    animator->resetTrigger("Jump");
    frames(2);
    EXPECT_EQ(animator->currentState(), "idle");
}

// One row holds the three parameter values to set and the state expected one frame later.
struct ConditionCase {
    const char* name;
    float speed;
    bool pickUp;
    int mode;
    const char* state;
};

// In the third row PickUp is true but mode is 0, so mode == 1 fails, and speed 0 is not above 0.1:
// the robot stays in idle. With mode 1 the same row leads to pickup.
TEST_F(AnimatorTest, ConditionsOnFloatBoolAndIntParametersChooseTheState) {
    const std::vector<ConditionCase> cases = {
        {"still", 0.0f, false, 0, "idle"},
        {"moving", 0.5f, false, 0, "walk"},
        {"pick-up needs the mode too", 0.0f, true, 0, "idle"},
        {"pick-up", 0.0f, true, 1, "pickup"},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to idle first, since the row before may have ended in walk. Each row also sets all
        // three parameters, so no value carries over.
        animator->play("idle");
        animator->setFloat("speed", c.speed);
        animator->setBool("PickUp", c.pickUp);
        animator->setInt("mode", c.mode);
        frames(1);
        EXPECT_EQ(animator->currentState(), c.state);
    }
    EXPECT_FLOAT_EQ(player->speed("pickup"), 2.0f); // the state's speed drives its clip
}

// The new set's default state is current before any frame has run, but its clip starts below full
// weight. Half a second is enough for the fade to end and for idle to drop out.
TEST_F(AnimatorTest, SwitchingSetsEntersTheirDefaultStateWithAFade) {
    ASSERT_TRUE(animator->setActiveSet("fly"));
    EXPECT_EQ(animator->currentState(), "hover");
    EXPECT_TRUE(player->isPlaying("fly"));
    EXPECT_LT(player->weight("fly"), 1.0f);
    seconds(0.5);
    EXPECT_FALSE(player->isPlaying("idle"));
    animator->setTrigger("Jump"); // belongs to another set: nothing happens here
    frames(1);
    EXPECT_EQ(animator->currentState(), "hover");
    animator->setActiveSet("baseCWithPersonInHand");
    EXPECT_EQ(animator->activeSetName(), "baseCWithPersonInHand");
    // An unknown name returns false and leaves the active set as it was.
    EXPECT_FALSE(animator->setActiveSet("swim"));
    EXPECT_EQ(animator->activeSetName(), "baseCWithPersonInHand");
}

// The speed set while the animator is off is kept. The first frame after it is switched on again
// sees 1.0 > 0.1 and goes to walk.
TEST_F(AnimatorTest, SwitchedOffItTakesNoTransitionsAndFreezesItsClips) {
    animator->setEnabled(false);
    const float t = player->time("idle");
    animator->setFloat("speed", 1.0f);
    seconds(0.5);
    EXPECT_EQ(animator->currentState(), "idle");
    EXPECT_FLOAT_EQ(player->time("idle"), t);
    animator->setEnabled(true);
    frames(1);
    EXPECT_EQ(animator->currentState(), "walk");
}

// Setting a float parameter as a bool leaves it at 0, and setting an unknown name does not create
// it.
TEST_F(AnimatorTest, UnknownParametersAndWrongTypesChangeNothing) {
    animator->setBool("speed", true);
    animator->setFloat("nothing", 1.0f);
    EXPECT_FLOAT_EQ(animator->getFloat("speed"), 0.0f);
    EXPECT_FALSE(animator->hasParameter("nothing"));
}

// Each input must throw while it is read, not later in play: a transition to "t", which the set
// does not define, then a set with no states, then a parameter type that is not known.
TEST_F(AnimatorTest, BadSetDataIsReported) {
    std::vector<AnimationSet> sets;
    EXPECT_THROW(FieldTraits<std::vector<AnimationSet>>::read(
                     sets, json::parse(R"([{"name": "a", "states": [{"name": "s"}], "transitions": [{"from": "s", "to": "t"}]}])"), nullptr),
                 FieldError);
    EXPECT_THROW(FieldTraits<std::vector<AnimationSet>>::read(sets, json::parse(R"([{"name": "a", "states": []}])"), nullptr), FieldError);
    std::vector<AnimatorParameter> params;
    EXPECT_THROW(FieldTraits<std::vector<AnimatorParameter>>::read(params, json::parse(R"([{"name": "x", "type": "string"}])"), nullptr),
                 FieldError);
}

} // namespace
} // namespace iw::test

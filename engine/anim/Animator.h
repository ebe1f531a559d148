#pragma once
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace iw {

enum class ParameterType : uint8_t { Bool, Int, Float, Trigger };

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Bool;
    float value = 0; // bools and triggers as 0/1, ints exactly
};

enum class ConditionOp : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };

// "if" / "ifNot" test a bool or a set trigger; the others compare a number with `value`.
struct AnimatorCondition {
    std::string parameter;
    ConditionOp op = ConditionOp::If;
    float value = 0;
};

struct AnimatorState {
    std::string name;
    std::string clip;  // clip of the ClipPlayer; empty for a state that plays nothing
    float speed = 1;   // sets the clip's speed while the state plays
};

// From `from` ("any" for every state) to `to` when every condition holds, after `exitTime`
// (fraction of the state's clip, < 0 for none); the clips cross-fade over `fade` seconds.
// Triggers a transition tests are consumed when it is taken.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float fade = 0.1f;
    float exitTime = -1;
};

// One state machine: the locomotion kit's "baseC", "fly", "baseCWithPersonInHand".
struct AnimationSet {
    std::string name;
    std::string defaultState;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions; // first match wins, one per frame

    const AnimatorState* findState(const std::string& state) const;
};

template <>
struct FieldTraits<AnimatorParameter> {
    static constexpr const char* name = "animator parameter";
    static void read(AnimatorParameter& v, const json& j, FieldContext*);
    static json write(const AnimatorParameter& v);
};

template <>
struct FieldTraits<AnimationSet> {
    static constexpr const char* name = "animation set";
    static void read(AnimationSet& v, const json& j, FieldContext*);
    static json write(const AnimationSet& v);
};

// Chooses what a ClipPlayer plays from parameters set by code: each frame, the active set's
// first transition whose conditions hold moves it to another state. Switched off, it takes no
// transitions and freezes its clips where they are.
class Animator : public Component {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimationSet> sets;
    std::string activeSet;   // the set that runs; the first one when empty
    float setSwitchFade = 0.2f;
    Ref<ClipPlayer> player;  // the ClipPlayer on the same object when not set

    void setBool(const std::string& name, bool v);
    void setInt(const std::string& name, int v);
    void setFloat(const std::string& name, float v);
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool getBool(const std::string& name) const;
    int getInt(const std::string& name) const;
    float getFloat(const std::string& name) const;
    bool hasParameter(const std::string& name) const { return findParameter(name) != nullptr; }

    // Makes another set the running state machine, entering its default state.
    bool setActiveSet(const std::string& name);
    const std::string& activeSetName() const { return runningSet_; }
    // Jumps to a state of the active set, fading over `fade` seconds.
    bool play(const std::string& state, float fade = 0.0f);
    const std::string& currentState() const { return state_; }
    bool isInState(const std::string& state) const { return state_ == state; }
    // Time in the current state as a fraction of its clip (seconds when it has none).
    float normalizedTime() const;

    // Scene operations.
    void SetBool(std::string name, bool v) { setBool(name, v); }
    void SetInt(std::string name, int v) { setInt(name, v); }
    void SetFloat(std::string name, float v) { setFloat(name, v); }
    void SetTrigger(std::string name) { setTrigger(name); }
    void ResetTrigger(std::string name) { resetTrigger(name); }
    void SetActiveSet(std::string name) { setActiveSet(name); }
    void Play(std::string state) { play(state); }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    AnimatorParameter* findParameter(const std::string& name);
    const AnimatorParameter* findParameter(const std::string& name) const;
    AnimatorParameter* parameterFor(const std::string& name, ParameterType type);
    const AnimationSet* runningSet() const;
    void chooseSet();
    bool holds(const AnimatorTransition& t) const;
    void enter(const std::string& state, float fade);
    ClipPlayer* clipPlayer();

    std::string runningSet_;
    std::string state_;
    double stateTime_ = 0;
};

} // namespace iw

/*
 * Runs a state machine that decides which clip a ClipPlayer plays. Game code and registered
 * operations change parameters; update() then advances the state's time, tests the running set's
 * transitions against those parameters and enters the target of the first one that holds. Entering
 * a state is the step that starts its clip, whether it comes from a transition, from play() or
 * from a change of set. The running set and state are kept as names and looked up when needed. The
 * set has to be chosen before a state can be entered, which awake() does, or update() if there was
 * no set yet.
 */
#include "engine/anim/Animator.h"
#include "engine/core/FrameStats.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace iw {

// Initialising this variable registers the component. The operation names given here are the ones
// a clip event can call, for example "Animator.SetTrigger", so renaming one breaks the clips that
// use it.
static const auto reg = registerComponent<Animator>("Animator", [](TypeBuilder<Animator>& t) {
    t.field("parameters", &Animator::parameters)
        .field("sets", &Animator::sets)
        .field("activeSet", &Animator::activeSet)
        .field("setSwitchFade", &Animator::setSwitchFade)
        .field("player", &Animator::player)
        .op("SetBool", &Animator::SetBool)
        .op("SetInt", &Animator::SetInt)
        .op("SetFloat", &Animator::SetFloat)
        .op("SetTrigger", &Animator::SetTrigger)
        .op("ResetTrigger", &Animator::ResetTrigger)
        .op("SetActiveSet", &Animator::SetActiveSet)
        .op("Play", &Animator::Play);
});

namespace {

const char* parameterTypeName(ParameterType t) {
    switch (t) {
    case ParameterType::Bool: return "bool";
    case ParameterType::Int: return "int";
    case ParameterType::Float: return "float";
    case ParameterType::Trigger: return "trigger";
    }
    return "bool";
}

const char* opName(ConditionOp op) {
    switch (op) {
    case ConditionOp::If: return "if";
    case ConditionOp::IfNot: return "ifNot";
    case ConditionOp::Greater: return ">";
    case ConditionOp::Less: return "<";
    case ConditionOp::Equals: return "==";
    case ConditionOp::NotEqual: return "!=";
    }
    return "if";
}

void onlyKeys(const json& j, std::initializer_list<const char*> allowed) {
    for (auto& [k, v] : j.items())
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; }) == allowed.end())
            throw FieldError("unknown key '" + k + "'");
}

// An empty string counts as missing, so names read through here are never empty. The Animator
// relies on that, as an empty runningSet_ or state_ means "none yet".
std::string requiredString(const json& j, const char* key) {
    if (!j.contains(key) || !j[key].is_string() || j[key].get<std::string>().empty())
        throw FieldError(std::string("missing \"") + key + "\"");
    return j[key].get<std::string>();
}

AnimatorCondition readCondition(const json& j) {
    if (!j.is_object()) throw FieldError("expected a condition object, got " + jsonKind(j));
    onlyKeys(j, {"param", "op", "value"});
    AnimatorCondition c;
    c.parameter = requiredString(j, "param");
    std::string op = j.contains("op") ? j["op"].get<std::string>() : "if";
    bool found = false;
    for (auto o : {ConditionOp::If, ConditionOp::IfNot, ConditionOp::Greater, ConditionOp::Less, ConditionOp::Equals, ConditionOp::NotEqual})
        if (op == opName(o)) {
            c.op = o;
            found = true;
        }
    if (!found) throw FieldError("unknown condition op '" + op + "' (if, ifNot, >, <, ==, !=)");
    // A bool becomes 1 or 0, the same form in which setBool stores it, so {"op": "==", "value":
    // true} compares with 1. The ops if and ifNot take no notice of the value.
    if (j.contains("value")) {
        if (j["value"].is_boolean()) c.value = j["value"].get<bool>() ? 1.0f : 0.0f;
        else FieldTraits<float>::read(c.value, j["value"], nullptr);
    }
    return c;
}

} // namespace

// The pointer leads into the states vector and is valid only until that vector changes.
const AnimatorState* AnimationSet::findState(const std::string& state) const {
    for (const AnimatorState& s : states)
        if (s.name == state) return &s;
    return nullptr;
}

void FieldTraits<AnimatorParameter>::read(AnimatorParameter& v, const json& j, FieldContext*) {
    if (!j.is_object()) throw FieldError("expected {\"name\", \"type\", \"default\"}, got " + jsonKind(j));
    onlyKeys(j, {"name", "type", "default"});
    v.name = requiredString(j, "name");
    std::string type = requiredString(j, "type");
    bool found = false;
    for (auto t : {ParameterType::Bool, ParameterType::Int, ParameterType::Float, ParameterType::Trigger})
        if (type == parameterTypeName(t)) {
            v.type = t;
            found = true;
        }
    if (!found) throw FieldError("parameter '" + v.name + "': unknown type '" + type + "' (bool, int, float, trigger)");
    // Clears what v held before, so a parameter without "default" starts at 0 or false.
    v.value = 0;
    if (!j.contains("default")) return;
    const json& d = j["default"];
    try {
        // All types share one float. A trigger may default to true and is then already set when
        // the animator starts.
        if (v.type == ParameterType::Bool || v.type == ParameterType::Trigger) {
            bool b = false;
            FieldTraits<bool>::read(b, d, nullptr);
            v.value = b ? 1.0f : 0.0f;
        } else if (v.type == ParameterType::Int) {
            int i = 0;
            FieldTraits<int>::read(i, d, nullptr);
            v.value = static_cast<float>(i);
        } else {
            FieldTraits<float>::read(v.value, d, nullptr);
        }
    } catch (const FieldError& e) {
        throw FieldError("parameter '" + v.name + "': " + e.what());
    }
}

// "default" receives the current value, as the parameter keeps no separate starting value. Bools
// and triggers are written as true or false, which read() turns back into 1 or 0.
json FieldTraits<AnimatorParameter>::write(const AnimatorParameter& v) {
    json d;
    if (v.type == ParameterType::Float) d = v.value;
    else if (v.type == ParameterType::Int) d = static_cast<int>(v.value);
    else d = v.value != 0.0f;
    return {{"name", v.name}, {"type", parameterTypeName(v.type)}, {"default", d}};
}

void FieldTraits<AnimationSet>::read(AnimationSet& v, const json& j, FieldContext*) {
    if (!j.is_object()) throw FieldError("expected an animation set object, got " + jsonKind(j));
    onlyKeys(j, {"name", "defaultState", "states", "transitions"});
    v = {};
    v.name = requiredString(j, "name");
    const std::string where = "set '" + v.name + "': ";
    try {
        if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) throw FieldError("needs a list of \"states\"");
        for (const json& s : j["states"]) {
            if (!s.is_object()) throw FieldError("expected a state object, got " + jsonKind(s));
            onlyKeys(s, {"name", "clip", "speed"});
            AnimatorState st;
            st.name = requiredString(s, "name");
            // Checked before the state is added, so it compares with the earlier states only.
            // Names must be unique because transitions and findState know states by name.
            if (v.findState(st.name)) throw FieldError("two states are named '" + st.name + "'");
            if (s.contains("clip")) FieldTraits<std::string>::read(st.clip, s["clip"], nullptr);
            if (s.contains("speed")) FieldTraits<float>::read(st.speed, s["speed"], nullptr);
            v.states.push_back(st);
        }
        // Without "defaultState" the first state in the list is used. States are read before this
        // and before the transitions, so that both can be checked against the full list.
        v.defaultState = j.contains("defaultState") ? requiredString(j, "defaultState") : v.states.front().name;
        if (!v.findState(v.defaultState)) throw FieldError("default state '" + v.defaultState + "' is not one of its states");
        if (j.contains("transitions")) {
            if (!j["transitions"].is_array()) throw FieldError("\"transitions\" must be a list");
            for (const json& t : j["transitions"]) {
                if (!t.is_object()) throw FieldError("expected a transition object, got " + jsonKind(t));
                onlyKeys(t, {"from", "to", "conditions", "fade", "exitTime"});
                AnimatorTransition tr;
                tr.from = requiredString(t, "from");
                tr.to = requiredString(t, "to");
                // "any" is a wildcard for the source, not a state name, and is not accepted as a
                // wildcard for the target.
                if (tr.from != "any" && !v.findState(tr.from)) throw FieldError("transition from unknown state '" + tr.from + "'");
                if (!v.findState(tr.to)) throw FieldError("transition to unknown state '" + tr.to + "'");
                if (t.contains("fade")) FieldTraits<float>::read(tr.fade, t["fade"], nullptr);
                if (t.contains("exitTime")) FieldTraits<float>::read(tr.exitTime, t["exitTime"], nullptr);
                if (t.contains("conditions")) {
                    if (!t["conditions"].is_array()) throw FieldError("\"conditions\" must be a list");
                    // Parameter names are not checked here, because parameters belong to the
                    // Animator and not to the set. A condition on an unknown name makes holds()
                    // return false.
                    for (const json& c : t["conditions"]) tr.conditions.push_back(readCondition(c));
                }
                v.transitions.push_back(std::move(tr));
            }
        }
    } catch (const FieldError& e) {
        throw FieldError(where + e.what());
    }
}

json FieldTraits<AnimationSet>::write(const AnimationSet& v) {
    json states = json::array(), transitions = json::array();
    for (auto& s : v.states) states.push_back({{"name", s.name}, {"clip", s.clip}, {"speed", s.speed}});
    for (auto& t : v.transitions) {
        json conds = json::array();
        for (auto& c : t.conditions) conds.push_back({{"param", c.parameter}, {"op", opName(c.op)}, {"value", c.value}});
        transitions.push_back({{"from", t.from}, {"to", t.to}, {"conditions", conds}, {"fade", t.fade}, {"exitTime", t.exitTime}});
    }
    return {{"name", v.name}, {"defaultState", v.defaultState}, {"states", states}, {"transitions", transitions}};
}

AnimatorParameter* Animator::findParameter(const std::string& name) {
    for (auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

const AnimatorParameter* Animator::findParameter(const std::string& name) const {
    for (auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Lookup for the setters. A missing name or another type logs a warning and gives null, and the
// setter then changes nothing. Types must match exactly: setInt on a float parameter is refused.
AnimatorParameter* Animator::parameterFor(const std::string& name, ParameterType type) {
    AnimatorParameter* p = findParameter(name);
    if (!p) {
        log::warn("{}: animator has no parameter '{}'", gameObject().path(), name);
        return nullptr;
    }
    if (p->type != type) {
        log::warn("{}: animator parameter '{}' is a {}, not a {}", gameObject().path(), name, parameterTypeName(p->type), parameterTypeName(type));
        return nullptr;
    }
    return p;
}

void Animator::setBool(const std::string& name, bool v) {
    if (auto* p = parameterFor(name, ParameterType::Bool)) p->value = v ? 1.0f : 0.0f;
}
void Animator::setInt(const std::string& name, int v) {
    if (auto* p = parameterFor(name, ParameterType::Int)) p->value = static_cast<float>(v);
}
void Animator::setFloat(const std::string& name, float v) {
    if (auto* p = parameterFor(name, ParameterType::Float)) p->value = v;
}
// The value stays 1 until a transition that tests this trigger is taken or resetTrigger is called,
// so a trigger set early waits for its transition.
void Animator::setTrigger(const std::string& name) {
    if (auto* p = parameterFor(name, ParameterType::Trigger)) p->value = 1.0f;
}
void Animator::resetTrigger(const std::string& name) {
    if (auto* p = parameterFor(name, ParameterType::Trigger)) p->value = 0.0f;
}
// The getters check no type and log nothing: a missing parameter reads as false or 0, and a float
// of 0.5 reads as true here.
bool Animator::getBool(const std::string& name) const {
    const AnimatorParameter* p = findParameter(name);
    return p && p->value != 0.0f;
}
// Rounds to the nearest whole number, so 2.6 reads as 3.
int Animator::getInt(const std::string& name) const {
    const AnimatorParameter* p = findParameter(name);
    return p ? static_cast<int>(std::lround(p->value)) : 0;
}
float Animator::getFloat(const std::string& name) const {
    const AnimatorParameter* p = findParameter(name);
    return p ? p->value : 0.0f;
}

const AnimationSet* Animator::runningSet() const {
    for (const AnimationSet& s : sets)
        if (s.name == runningSet_) return &s;
    return nullptr;
}

// A player assigned through the field wins; otherwise the one on this object is looked up and
// remembered. While none is found, each call tries again.
ClipPlayer* Animator::clipPlayer() {
    if (!player) player.reset(getComponent<ClipPlayer>());
    return player.get();
}

// Time in the state as a multiple of its clip's length. It does not wrap: 3 s with a 2 s clip
// gives 1.5. Without a clip or a length it returns the plain seconds, so exitTime then counts
// seconds.
float Animator::normalizedTime() const {
    const AnimationSet* set = runningSet();
    const AnimatorState* st = set ? set->findState(state_) : nullptr;
    ClipPlayer* p = player.get();
    float len = st && p ? p->clipLength(st->clip) : 0.0f;
    return len > 0.0f ? static_cast<float>(stateTime_ / len) : static_cast<float>(stateTime_);
}

bool Animator::setActiveSet(const std::string& name) {
    const AnimationSet* found = nullptr;
    for (const AnimationSet& s : sets)
        if (s.name == name) found = &s;
    if (!found) {
        log::warn("{}: animator has no animation set '{}'", gameObject().path(), name);
        return false;
    }
    // Choosing the set that already runs leaves its current state alone instead of restarting the
    // default state.
    if (runningSet_ == name && !state_.empty()) return true;
    // Must come before enter(), which looks the state up in the running set.
    runningSet_ = name;
    activeSet = name;
    // The first state has no earlier one to fade from, so it starts at once.
    enter(found->defaultState, state_.empty() ? 0.0f : setSwitchFade);
    return true;
}

bool Animator::play(const std::string& state, float fade) {
    const AnimationSet* set = runningSet();
    if (!set || !set->findState(state)) {
        log::warn("{}: animator set '{}' has no state '{}'", gameObject().path(), runningSet_, state);
        return false;
    }
    enter(state, fade);
    return true;
}

void Animator::enter(const std::string& state, float fade) {
    state_ = state;
    stateTime_ = 0;
    const AnimationSet* set = runningSet();
    const AnimatorState* st = set ? set->findState(state) : nullptr;
    ClipPlayer* p = clipPlayer();
    // The state counts as entered even without a clip. The player is then told nothing and goes on
    // with what it was doing.
    if (!st || !p || st->clip.empty()) return;
    p->setSpeed(st->clip, st->speed);
    // A state entered afresh starts its clip from the beginning, even mid-fade.
    p->stop(st->clip);
    if (fade > 0.0f) p->crossFade(st->clip, fade);
    else p->play(st->clip);
}

// Tells whether a transition may be taken now. Conditions are joined by "and"; with none, the
// source state and exit time alone decide.
bool Animator::holds(const AnimatorTransition& t) const {
    if (t.from != "any" && t.from != state_) return false;
    // Without this, an "any" transition would restart its own target on each update while its
    // conditions hold. A transition that names the same state as source and target is still
    // allowed.
    if (t.from == "any" && t.to == state_) return false;
    // A negative exitTime switches this test off. With a 2 s clip, 0.75 lets the transition
    // through from 1.5 s on.
    if (t.exitTime >= 0.0f && normalizedTime() < t.exitTime) return false;
    for (const AnimatorCondition& c : t.conditions) {
        const AnimatorParameter* p = findParameter(c.parameter);
        if (!p) return false;
        bool ok = false;
        switch (c.op) {
        case ConditionOp::If: ok = p->value != 0.0f; break;
        case ConditionOp::IfNot: ok = p->value == 0.0f; break;
        case ConditionOp::Greater: ok = p->value > c.value; break;
        case ConditionOp::Less: ok = p->value < c.value; break;
        case ConditionOp::Equals: ok = p->value == c.value; break;
        case ConditionOp::NotEqual: ok = p->value != c.value; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::awake() {
    clipPlayer();
    chooseSet();
}

// Picks the set but enters no state. An unknown activeSet falls back to the first set, and
// activeSet is rewritten to match what runs. With no sets runningSet_ stays empty, and update()
// tries again.
void Animator::chooseSet() {
    if (sets.empty()) return;
    runningSet_ = activeSet.empty() ? sets.front().name : activeSet;
    if (!runningSet()) {
        log::error("{}: animator's active set '{}' does not exist", gameObject().path(), activeSet);
        runningSet_ = sets.front().name;
    }
    activeSet = runningSet_;
}

void Animator::onEnable() {
    if (ClipPlayer* p = clipPlayer()) p->setPaused(false);
}

void Animator::onDisable() {
    if (ClipPlayer* p = player.get()) p->setPaused(true);
}

void Animator::update() {
    ScopedFrameCost cost(FrameCost::Animation);
    if (runningSet_.empty()) chooseSet();
    const AnimationSet* set = runningSet();
    if (!set) return;
    // The first update only enters the default state; transitions are tested from the next one on.
    if (state_.empty()) {
        enter(set->defaultState, 0.0f);
        return;
    }
    ClipPlayer* p = player.get();
    // Uses the same clock as the player and scales by the state's speed, so 0.5 s at speed 2 adds
    // 1 s.
    stateTime_ += (p && p->unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()) *
                  (set->findState(state_) ? set->findState(state_)->speed : 1.0f);
    // List order is priority: the first transition that holds is taken, and at most one per
    // update.
    for (const AnimatorTransition& t : set->transitions) {
        if (!holds(t)) continue;
        // Only triggers tested by the taken transition are cleared; others stay set. If two
        // transitions wait for one trigger, the earlier in the list uses it up.
        for (const AnimatorCondition& c : t.conditions)
            if (AnimatorParameter* prm = findParameter(c.parameter); prm && prm->type == ParameterType::Trigger) prm->value = 0.0f;
        enter(t.to, t.fade);
        break;
    }
}

} // namespace iw

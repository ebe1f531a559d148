/*
 * Turns a JSON binding table into live input: parse checks the text into a Table, setTable
 * installs it, and key, pad and mouse events then drive Input axes, the back key, simulated tilt
 * and Controls in the scene. Events update what is held in keys_, buttons_, sticks_ and mouse_,
 * and results are recomputed from that state, not adjusted step by step, so several sources can
 * share one target. Key names are compared in lower case, pad names exactly as spelled. lateFrame
 * has to run after the game has read the axes, because it ends the effect of the frame's mouse
 * drag.
 */
#include "engine/input/InputBindings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/JsonFile.h"
#include "engine/input/Control.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <nlohmann/json.hpp>

namespace iw {
namespace {

using json = nlohmann::json;

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, so the lambda takes each byte
    // as unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Reads one table, naming the place of every problem.
struct Reader {
    std::string file;

    // Joins file, place and reason, as in "input.json: buttons[2].keys[0]: expected a name". An
    // empty where, used for the top level, drops the middle part.
    [[noreturn]] void fail(const std::string& where, const std::string& why) const {
        throw BindingError(file + ": " + (where.empty() ? "" : where + ": ") + why);
    }
    // Tests the type before the keys, so callers can go on to read j as an object. A misspelled
    // key is refused instead of silently leaving a default in place.
    void onlyKeys(const json& j, const std::string& where, std::initializer_list<const char*> allowed) const {
        if (!j.is_object()) fail(where, "expected an object, got " + std::string(j.type_name()));
        for (auto& [k, v] : j.items()) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || k == a;
            if (!ok) fail(where, "unknown key '" + k + "'");
        }
    }
    // Takes j by value so that a lone string can be wrapped into a list: "space" and ["space"]
    // give the same result. An empty list passes here; the caller decides whether a binding may
    // stay empty.
    std::vector<std::string> names(json j, const std::string& where) const {
        std::vector<std::string> out;
        if (j.is_string()) j = json::array({j});
        if (!j.is_array()) fail(where, "expected a list of names, got " + std::string(j.type_name()));
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_string() || j[i].get<std::string>().empty())
                fail(where + "[" + std::to_string(i) + "]", "expected a name");
            out.push_back(j[i].get<std::string>());
        }
        return out;
    }
    float number(const json& j, const std::string& where, float lo, float hi) const {
        if (!j.is_number()) fail(where, "expected a number, got " + std::string(j.type_name()));
        double v = j.get<double>();
        // Written as a negated range test so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(v >= lo && v <= hi)) fail(where, "must be between " + fmt::format("{}", lo) + " and " + fmt::format("{}", hi));
        return static_cast<float>(v);
    }
    bool flag(const json& j, const std::string& where) const {
        if (!j.is_boolean()) fail(where, "expected true or false, got " + std::string(j.type_name()));
        return j.get<bool>();
    }
    std::string padAxis(const json& j, const std::string& where) const {
        if (!j.is_string()) fail(where, "expected a pad axis name");
        std::string s = j.get<std::string>();
        if (!InputBindings::padAxisNames().count(s)) fail(where, "unknown pad axis '" + s + "'");
        return s;
    }
    // The triggers are axes, so padButtonNames does not list them; they are accepted here because
    // padAxis also reports them as buttons.
    std::vector<std::string> padButtons(const json& j, const std::string& where) const {
        auto out = names(j, where);
        for (auto& b : out)
            if (!InputBindings::padButtonNames().count(b) && b != "lefttrigger" && b != "righttrigger")
                fail(where, "unknown pad button '" + b + "'");
        return out;
    }
};

} // namespace

const std::set<std::string>& InputBindings::padButtonNames() {
    static const std::set<std::string> n{"a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
                                         "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright",
                                         "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad"};
    return n;
}

const std::set<std::string>& InputBindings::padAxisNames() {
    static const std::set<std::string> n{"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
    return n;
}

namespace {
// The most recently constructed instance, not owned.
InputBindings* g_bindings = nullptr;
}

InputBindings::InputBindings() { g_bindings = this; }
InputBindings::InputBindings(Table table) : InputBindings() { setTable(std::move(table)); }
// Clears the pointer only if it still refers to this object, so destroying an older instance
// leaves a newer one reachable. Destroying the newest does not bring an older one back: instance()
// then returns null.
InputBindings::~InputBindings() {
    if (g_bindings == this) g_bindings = nullptr;
}
InputBindings* InputBindings::instance() { return g_bindings; }

namespace {
// Declared ahead because parse calls it before its body appears; both blocks reopen the same
// unnamed namespace.
InputBindings::Table parseTable(const json& j, const std::string& fileName);
}

// Syntax errors and bad content both come out as BindingError, so a caller has one type to catch.
InputBindings::Table InputBindings::parse(const std::string& text, const std::string& fileName) {
    json j;
    try {
        JsonLimits limits;
        limits.comments = true;
        limits.maxDepth = 16;
        j = parseJsonFile(text, fileName, limits);
    } catch (const JsonFileError& e) {
        throw BindingError(e.what());
    }
    try {
        return parseTable(j, fileName);
    } catch (const BindingError&) {
        // Reader::fail has already put the file name in, so its errors pass through unchanged.
        throw;
    } catch (const std::exception& e) {
        // A check below missed a type: still name the file rather than end the game.
        throw BindingError(fileName + ": " + e.what());
    }
}

namespace {
// Goes through the sections in turn and throws at the first problem. Every section is optional,
// and what the file leaves out keeps the default from Table. Lookups are guarded by contains
// because operator[] on a const json must not be given a missing key.
InputBindings::Table parseTable(const json& j, const std::string& fileName) {
    using Table = InputBindings::Table;
    using AxisBinding = InputBindings::AxisBinding;
    using ButtonBinding = InputBindings::ButtonBinding;
    Reader r{fileName};
    r.onlyKeys(j, "", {"deadZone", "look", "axes", "buttons", "back", "tilt"});
    Table t;
    // The upper bound stays below 1 because stickValue divides by 1 - deadZone.
    if (j.contains("deadZone")) t.deadZone = r.number(j["deadZone"], "deadZone", 0.0f, 0.95f);
    if (j.contains("look")) {
        const json& l = j["look"];
        r.onlyKeys(l, "look", {"sensitivity", "invertY", "mousePixelsPerUnit"});
        if (l.contains("sensitivity")) t.lookSensitivity = r.number(l["sensitivity"], "look.sensitivity", 0.01f, 100.0f);
        if (l.contains("invertY")) t.invertY = r.flag(l["invertY"], "look.invertY");
        // The lower bound keeps the divisor in refreshAxes away from zero.
        if (l.contains("mousePixelsPerUnit"))
            t.mousePixelsPerUnit = r.number(l["mousePixelsPerUnit"], "look.mousePixelsPerUnit", 1.0f, 10000.0f);
    }
    if (j.contains("axes")) {
        const json& axes = j["axes"];
        // Axis names are free, so only the type is checked here; the fixed key list applies to
        // each entry inside.
        if (!axes.is_object()) r.fail("axes", "expected an object of axis names");
        for (auto& [name, a] : axes.items()) {
            std::string where = "axes." + name;
            r.onlyKeys(a, where, {"negative", "positive", "stick", "mouse", "invert", "look"});
            AxisBinding b;
            b.name = name;
            if (a.contains("negative")) b.negative = r.names(a["negative"], where + ".negative");
            if (a.contains("positive")) b.positive = r.names(a["positive"], where + ".positive");
            if (a.contains("stick")) b.stick = r.padAxis(a["stick"], where + ".stick");
            if (a.contains("mouse")) {
                if (a["mouse"] != "x" && a["mouse"] != "y") r.fail(where + ".mouse", "expected \"x\" or \"y\"");
                b.mouse = a["mouse"].get<std::string>();
            }
            if (a.contains("invert")) b.invert = r.flag(a["invert"], where + ".invert");
            if (a.contains("look")) {
                if (a["look"] != "x" && a["look"] != "y") r.fail(where + ".look", "expected \"x\" or \"y\"");
                // look puts the axis under the sensitivity setting; lookY also makes it follow
                // invertY.
                b.look = true;
                b.lookY = a["look"] == "y";
            }
            // invert and look only modify a value, so an entry holding nothing else is refused, as
            // is one whose only content is empty key lists.
            if (b.negative.empty() && b.positive.empty() && b.stick.empty() && b.mouse.empty())
                r.fail(where, "binds nothing (give keys, a stick or the mouse)");
            t.axes.push_back(std::move(b));
        }
    }
    if (j.contains("buttons")) {
        const json& bs = j["buttons"];
        if (!bs.is_array()) r.fail("buttons", "expected a list");
        for (size_t i = 0; i < bs.size(); ++i) {
            std::string where = "buttons[" + std::to_string(i) + "]";
            r.onlyKeys(bs[i], where, {"control", "keys", "pad"});
            ButtonBinding b;
            if (!bs[i].contains("control") || !bs[i]["control"].is_string() || bs[i]["control"].get<std::string>().empty())
                r.fail(where, "needs \"control\": an object path or name");
            // Stored as text and not looked up here: sourceChanged searches for the control at
            // press time, so a table can be parsed without a scene.
            b.control = bs[i]["control"].get<std::string>();
            if (bs[i].contains("keys")) b.keys = r.names(bs[i]["keys"], where + ".keys");
            if (bs[i].contains("pad")) b.pad = r.padButtons(bs[i]["pad"], where + ".pad");
            if (b.keys.empty() && b.pad.empty()) r.fail(where, "binds no key or pad button");
            t.buttons.push_back(std::move(b));
        }
    }
    if (j.contains("back")) {
        r.onlyKeys(j["back"], "back", {"keys", "pad"});
        if (j["back"].contains("keys")) t.backKeys = r.names(j["back"]["keys"], "back.keys");
        if (j["back"].contains("pad")) t.backPad = r.padButtons(j["back"]["pad"], "back.pad");
    }
    if (j.contains("tilt")) {
        const json& tl = j["tilt"];
        // A tilt section may bind nothing; refreshTilt then sees no roll or pitch and leaves the
        // acceleration alone.
        r.onlyKeys(tl, "tilt", {"left", "right", "forward", "backward", "stickX", "stickY", "maxDegrees"});
        if (tl.contains("left")) t.tilt.left = r.names(tl["left"], "tilt.left");
        if (tl.contains("right")) t.tilt.right = r.names(tl["right"], "tilt.right");
        if (tl.contains("forward")) t.tilt.forward = r.names(tl["forward"], "tilt.forward");
        if (tl.contains("backward")) t.tilt.backward = r.names(tl["backward"], "tilt.backward");
        if (tl.contains("stickX")) t.tilt.stickX = r.padAxis(tl["stickX"], "tilt.stickX");
        if (tl.contains("stickY")) t.tilt.stickY = r.padAxis(tl["stickY"], "tilt.stickY");
        if (tl.contains("maxDegrees")) t.tilt.maxDegrees = r.number(tl["maxDegrees"], "tilt.maxDegrees", 1.0f, 90.0f);
    }
    return t;
}

} // namespace

// A file that cannot be read is reported as BindingError too. The result has no effect until it is
// passed to setTable.
InputBindings::Table InputBindings::load(const std::string& assetPath) {
    std::string text;
    try {
        text = Assets::readText(assetPath);
    } catch (const AssetError& e) {
        throw BindingError(e.what());
    }
    return parse(text, Assets::displayName(assetPath));
}

void InputBindings::setTable(Table table) {
    // Must come before the table is replaced: pressed_ is keyed by index into the old buttons, and
    // the old axes have to be written back to 0 while their names are still known.
    releaseAll();
    table_ = std::move(table);
    // keyDown and keyUp lower-case incoming names, so the table's keys must be lower case to
    // match. Pad names are left as they are.
    for (auto& a : table_.axes) {
        for (auto& k : a.negative) k = lower(k);
        for (auto& k : a.positive) k = lower(k);
    }
    for (auto& b : table_.buttons)
        for (auto& k : b.keys) k = lower(k);
    for (auto& k : table_.backKeys) k = lower(k);
    for (auto* list : {&table_.tilt.left, &table_.tilt.right, &table_.tilt.forward, &table_.tilt.backward})
        for (auto& k : *list) k = lower(k);
}

// Clamps to the range the parser uses, stores the value if there is a global store, and refreshes
// so that a stick already held over takes the new scale at once.
void InputBindings::setLookSensitivity(float s) {
    table_.lookSensitivity = std::clamp(s, 0.01f, 100.0f);
    if (KeyValueStore::hasGlobal()) KeyValueStore::global().setFloat("lookSensitivity", table_.lookSensitivity);
    refreshAxes();
}

void InputBindings::setInvertY(bool on) {
    table_.invertY = on;
    if (KeyValueStore::hasGlobal()) KeyValueStore::global().setInt("invertY", on ? 1 : 0);
    refreshAxes();
}

// Stored settings override the table, whose current values serve as fallbacks. Call it after
// setTable, which replaces the whole table and would discard what was loaded. The clamp is
// repeated because the stored number has not been through the parser.
void InputBindings::loadSettings() {
    if (!KeyValueStore::hasGlobal()) return;
    const KeyValueStore& s = KeyValueStore::global();
    table_.lookSensitivity = std::clamp(s.getFloat("lookSensitivity", table_.lookSensitivity), 0.01f, 100.0f);
    table_.invertY = s.getInt("invertY", table_.invertY ? 1 : 0) != 0;
}

bool InputBindings::keyHeld(const std::string& key) const { return keys_.count(lower(key)) > 0; }

void InputBindings::keyDown(const std::string& key) {
    std::string k = lower(key);
    if (keys_.count(k)) return; // auto-repeat
    // A key taken by capture never enters keys_, so it presses nothing and its later keyUp is
    // ignored.
    if (capture && capture(k, false)) return;
    // Has to precede sourceChanged, which works out what is held from keys_.
    keys_.insert(k);
    sourceChanged(k, false, true);
    if (onKeyPressed) onKeyPressed(k);
}

void InputBindings::keyUp(const std::string& key) {
    std::string k = lower(key);
    if (!keys_.erase(k)) return;
    sourceChanged(k, false, false);
}

void InputBindings::padButton(const std::string& button, bool down) {
    // Capture is offered only new presses; releases go straight on, so a button that was already
    // held can still be let go.
    if (down && !buttons_.count(button) && capture && capture(button, true)) return;
    bool changed = down ? buttons_.insert(button).second : buttons_.erase(button) > 0;
    if (changed) sourceChanged(button, true, down);
}

// Keeps the raw clamped value; the dead zone is applied on reading, in stickValue. A trigger at
// 0.6 counts as a held button, while one at exactly 0.5 counts as released. padButton ignores
// repeats, so small movements past half-way do not press again.
void InputBindings::padAxis(const std::string& axis, float value) {
    sticks_[axis] = std::clamp(value, -1.0f, 1.0f);
    // Triggers also act as buttons, past half-way.
    if (axis == "lefttrigger" || axis == "righttrigger") padButton(axis, value > 0.5f);
    refreshAxes();
    refreshTilt();
}

void InputBindings::mouseDrag(float dx, float dy) {
    // Adds up, since several drags can arrive within one frame.
    mouse_ += glm::vec2(dx, dy);
    refreshAxes();
}

void InputBindings::lateFrame() {
    // A drag moves the camera for the frame it happened in.
    if (mouse_ != glm::vec2(0.0f)) {
        mouse_ = glm::vec2(0.0f);
        refreshAxes();
    }
}

// Lets go of everything without clicking: pointerUp(false) tells each control that the release was
// outside. The final refreshes return axes and tilt to neutral.
void InputBindings::releaseAll() {
    keys_.clear();
    buttons_.clear();
    sticks_.clear();
    mouse_ = glm::vec2(0.0f);
    // The presses are moved to a local and pressed_ emptied before any pointerUp, because release
    // handlers run arbitrary code that may come back into this object and change pressed_ during
    // the loop.
    auto pressed = std::move(pressed_);
    pressed_.clear();
    for (auto& [i, ref] : pressed)
        if (Control* c = ref.get()) c->pointerUp(false);
    refreshAxes();
    refreshTilt();
}

float InputBindings::stickValue(const std::string& axis) const {
    if (axis.empty()) return 0.0f;
    auto it = sticks_.find(axis);
    if (it == sticks_.end()) return 0.0f;
    float v = it->second, dz = table_.deadZone;
    if (std::abs(v) <= dz) return 0.0f;
    // Rescales what lies beyond the dead zone so that output starts at 0 and still reaches 1. With
    // a dead zone of 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -0.6 gives -0.5.
    return std::copysign((std::abs(v) - dz) / (1.0f - dz), v);
}

// Rebuilds every axis from what is held now. Opposite keys cancel out, and keys and analog input
// add up before the clamp: a positive key plus a stick at 0.5 gives 1, a negative key with the
// same stick gives -0.5.
void InputBindings::refreshAxes() {
    auto held = [&](const std::vector<std::string>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return keys_.count(k) > 0; });
    };
    for (const AxisBinding& a : table_.axes) {
        float analog = stickValue(a.stick);
        if (a.mouse == "x") analog += mouse_.x / table_.mousePixelsPerUnit;
        else if (a.mouse == "y") analog += mouse_.y / table_.mousePixelsPerUnit;
        // The table's invert and the player's invertY are separate flips, so a vertical look axis
        // with both set keeps its original sign.
        if (a.invert) analog = -analog;
        if (a.look) {
            analog *= table_.lookSensitivity;
            if (a.lookY && table_.invertY) analog = -analog;
        }
        float v = std::clamp((held(a.positive) ? 1.0f : 0.0f) - (held(a.negative) ? 1.0f : 0.0f) + analog, -1.0f, 1.0f);
        // Starts at 0 for a new name, the same as an unset axis in Input. Writing only on change
        // lets another source, such as an on-screen joystick, own the axis while nothing here
        // moves.
        float& last = written_[a.name];
        if (v != last) {
            last = v;
            Input::setAxis(a.name, v);
        }
    }
}

// Imitates a tilted device from keys and sticks. With maxDegrees at 30 and only right held, roll
// is 1 and the acceleration becomes about (0.5, 0, -0.87).
void InputBindings::refreshTilt() {
    const TiltBinding& t = table_.tilt;
    auto held = [&](const std::vector<std::string>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return keys_.count(k) > 0; }) ? 1.0f : 0.0f;
    };
    float roll = std::clamp(held(t.right) - held(t.left) + stickValue(t.stickX), -1.0f, 1.0f);
    // Pushing a stick away from you (negative in SDL) tips the top edge down.
    float pitch = std::clamp(held(t.forward) - held(t.backward) - stickValue(t.stickY), -1.0f, 1.0f);
    bool active = roll != 0.0f || pitch != 0.0f;
    if (!active && !tiltActive_) return; // leave a real sensor alone
    // Remembering the previous state allows one more write after the last input ends, which puts
    // the reading back to flat (0, 0, -1); after that, calls return early.
    tiltActive_ = active;
    float r = glm::radians(roll * t.maxDegrees), p = glm::radians(pitch * t.maxDegrees);
    // Gravity in device axes: flat reads (0, 0, -1); the lowered edge gains its share.
    Input::setAcceleration({std::sin(r) * std::cos(p), std::sin(p), -std::cos(r) * std::cos(p)});
}

// Null when there is no current scene, no such object, or no Control on it. Searching afresh at
// each press means no control is remembered across scene changes.
Control* InputBindings::findControl(const std::string& pathOrName) const {
    Scene* s = Scene::current();
    if (!s) return nullptr;
    GameObject* o = s->find(pathOrName);
    return o ? o->getComponent<Control>() : nullptr;
}

// Called after the held sets have changed. Back is queued on the press alone, while each button
// binding naming this source is compared with pressed_ to find whether it has just become held or
// free.
void InputBindings::sourceChanged(const std::string& name, bool pad, bool down) {
    auto lists = [&](const std::vector<std::string>& keys, const std::vector<std::string>& pads) {
        const auto& l = pad ? pads : keys;
        return std::find(l.begin(), l.end(), name) != l.end();
    };
    if (down && lists(table_.backKeys, table_.backPad)) Input::pressBack();

    for (size_t i = 0; i < table_.buttons.size(); ++i) {
        const ButtonBinding& b = table_.buttons[i];
        if (!lists(b.keys, b.pad)) continue;
        // Looks at all sources of the binding, not just the one that changed. With "space" and pad
        // "a" on one control, pressing both gives a single pointerDown, and pointerUp waits until
        // the second is let go.
        bool held = std::any_of(b.keys.begin(), b.keys.end(), [&](auto& k) { return keys_.count(k) > 0; }) ||
                    std::any_of(b.pad.begin(), b.pad.end(), [&](auto& k) { return buttons_.count(k) > 0; });
        auto it = pressed_.find(i);
        if (held && it == pressed_.end()) {
            Control* c = findControl(b.control);
            if (!c) {
                log::debug("input: no active control '{}' for {}", b.control, name);
                continue;
            }
            // A refused press is not recorded, so it gets no pointerUp, and another bound key
            // pressed meanwhile tries again.
            if (c->pointerDown()) pressed_[i] = Ref<Control>(c);
        } else if (!held && it != pressed_.end()) {
            // Copied and erased before pointerUp, since the click handler may re-enter and change
            // pressed_, which would leave the iterator invalid.
            Ref<Control> ref = it->second;
            pressed_.erase(it);
            if (Control* c = ref.get()) c->pointerUp(true);
        }
    }
    refreshAxes();
    refreshTilt();
}

} // namespace iw

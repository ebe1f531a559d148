/*
 * Lets the player replace the keys and pad buttons of named actions, where one action may drive
 * several entries of the InputBindings table. Only the differences from the defaults are kept, as
 * Overrides, in a JSON file. attach remembers the bindings and their default table, loads the
 * overrides and applies them; set replaces the overrides, saves them and applies them again. Each
 * application starts from the untouched defaults, so dropping an override brings the default back.
 * The shared state is a single Attached, so one InputBindings is served at a time.
 */
#include "game/ui/KeyRebinding.h"

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SafeFile.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace iw::game {
namespace {

using json = nlohmann::json;
using Slot = KeyRebinding::Slot;
using Table = InputBindings::Table;

// fromJson accepts exactly this number, so raising it makes files written before the change
// unreadable unless they are converted.
constexpr int kVersion = 1;
constexpr size_t kMaxName = 40; // longer than any SDL key name

std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

KeyRebinding::Action moveAction(const char* id, const char* label, Slot s, const char* axis, const char* planeAxis) {
    // One move action binds the same side of both the ground axis and the plane axis, so the two
    // cannot drift apart. The non-empty last field marks the pad side as fixed.
    return {id, label, {{s, axis}, {s, planeAxis}}, "LEFT STICK"};
}

// The pointer does not own the bindings, so detach must run before they are destroyed. `defaults`
// is a copy taken at attach and stays free of overrides.
struct Attached {
    InputBindings* bindings = nullptr;
    Table defaults;
    KeyRebinding::Overrides overrides;
};
Attached& attached() {
    static Attached a;
    return a;
}

// The lists a target binds, or nullptr when the table lacks it (an axis or button not in it).
std::vector<std::string>* keyList(Table& t, const KeyRebinding::Target& target) {
    switch (target.slot) {
    case Slot::AxisNegative:
    case Slot::AxisPositive:
        // The returned pointer leads into t itself, so it is valid only while t lives and its
        // lists are not resized.
        for (auto& a : t.axes)
            if (a.name == target.name) return target.slot == Slot::AxisNegative ? &a.negative : &a.positive;
        return nullptr;
    case Slot::Button:
        for (auto& b : t.buttons)
            if (b.control == target.name) return &b.keys;
        return nullptr;
    case Slot::Back: return &t.backKeys;
    case Slot::TiltLeft: return &t.tilt.left;
    case Slot::TiltRight: return &t.tilt.right;
    case Slot::TiltForward: return &t.tilt.forward;
    case Slot::TiltBackward: return &t.tilt.backward;
    }
    return nullptr;
}

std::vector<std::string>* padList(Table& t, const KeyRebinding::Target& target) {
    // A button missing from the table falls through to the nullptr at the end.
    if (target.slot == Slot::Button)
        for (auto& b : t.buttons)
            if (b.control == target.name) return &b.pad;
    if (target.slot == Slot::Back) return &t.backPad;
    return nullptr; // sticks and tilt take no pad buttons
}

// An action with a fixed pad label, such as LEFT STICK, cannot be given pad buttons; an empty
// label means it can.
bool takesPad(const KeyRebinding::Action& a) { return a.padFixed.empty(); }

// Checks one list from the file and returns it in lower case; `where` names the spot in the error,
// such as "keys.fire". An empty list is refused, so the file cannot leave an action without a key.
std::vector<std::string> names(const json& j, const std::string& where, bool pad) {
    if (!j.is_array() || j.empty() || j.size() > 4) throw std::runtime_error(where + ": expected a list of 1 to 4 names");
    std::vector<std::string> out;
    for (const json& n : j) {
        if (!n.is_string() || n.get_ref<const std::string&>().empty() || n.get_ref<const std::string&>().size() > kMaxName)
            throw std::runtime_error(where + ": expected a key or button name");
        std::string s = lower(n.get<std::string>());
        // The two triggers are accepted in addition to padButtonNames. Key names get no such
        // lookup, only the length check.
        if (pad && !InputBindings::padButtonNames().count(s) && s != "lefttrigger" && s != "righttrigger")
            throw std::runtime_error(where + ": unknown pad button '" + s + "'");
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace

const std::vector<KeyRebinding::Action>& KeyRebinding::actions() {
    // The ids are written to the player's file, so renaming one orphans its saved keys. The list
    // is built once and never changes, which keeps the pointers from find and conflicts valid.
    static const std::vector<Action> list = {
        moveAction("moveForward", "MOVE FORWARD", Slot::AxisPositive, "Vertical", "PlaneVertical"),
        moveAction("moveBack", "MOVE BACK", Slot::AxisNegative, "Vertical", "PlaneVertical"),
        moveAction("moveLeft", "MOVE LEFT", Slot::AxisNegative, "Horizontal", "PlaneHorizontal"),
        moveAction("moveRight", "MOVE RIGHT", Slot::AxisPositive, "Horizontal", "PlaneHorizontal"),
        {"lookUp", "LOOK UP", {{Slot::AxisPositive, "Vertical_Touch"}}, "RIGHT STICK"},
        {"lookDown", "LOOK DOWN", {{Slot::AxisNegative, "Vertical_Touch"}}, "RIGHT STICK"},
        {"lookLeft", "LOOK LEFT", {{Slot::AxisNegative, "Horizontal_Touch"}}, "RIGHT STICK"},
        {"lookRight", "LOOK RIGHT", {{Slot::AxisPositive, "Horizontal_Touch"}}, "RIGHT STICK"},
        {"fly", "FLY, TAKE OFF, LAND", {{Slot::Button, "FlyButton"}, {Slot::Button, "TakeOffButton"}, {Slot::Button, "LandButton"}}, ""},
        {"fire", "FIRE", {{Slot::Button, "FireButton"}}, ""},
        {"rocket", "ROCKET", {{Slot::Button, "RocketButton"}}, ""},
        {"convert", "BIKE / ROBOT", {{Slot::Button, "ConvertButton"}, {Slot::Button, "RobotButton"}, {Slot::Button, "BikeButton"}}, ""},
        {"boost", "BOOST", {{Slot::Button, "BoostButton"}}, ""},
        {"pickUp", "PICK UP", {{Slot::Button, "PickUpButton"}}, ""},
        {"weapon", "WEAPON STANCE", {{Slot::Button, "WeaponButton"}}, ""},
        {"ok", "OK, NEXT LEVEL", {{Slot::Button, "OkButton"}, {Slot::Button, "NextButton"}}, ""},
        {"watchVideo", "WATCH A VIDEO", {{Slot::Button, "WatchVideoButton"}}, ""},
        {"pause", "PAUSE", {{Slot::Button, "PauseButton"}}, ""},
        {"back", "BACK", {{Slot::Back, ""}}, ""},
        {"tiltLeft", "TILT LEFT", {{Slot::TiltLeft, ""}}, "LEFT STICK"},
        {"tiltRight", "TILT RIGHT", {{Slot::TiltRight, ""}}, "LEFT STICK"},
        {"tiltForward", "TILT FORWARD", {{Slot::TiltForward, ""}}, "LEFT STICK"},
        {"tiltBack", "TILT BACK", {{Slot::TiltBackward, ""}}, "LEFT STICK"},
    };
    return list;
}

const KeyRebinding::Action* KeyRebinding::find(const std::string& id) {
    for (const Action& a : actions())
        if (a.id == id) return &a;
    return nullptr;
}

// The first target present in the table speaks for the whole action. After an override all its
// targets hold the same list, but differing defaults on later targets are not shown.
std::vector<std::string> KeyRebinding::keysOf(const Table& table, const Action& a) {
    Table& t = const_cast<Table&>(table); // the lookups only read
    for (const Target& target : a.targets)
        if (auto* l = keyList(t, target)) return *l;
    return {};
}

std::vector<std::string> KeyRebinding::padOf(const Table& table, const Action& a) {
    if (!takesPad(a)) return {};
    Table& t = const_cast<Table&>(table);
    for (const Target& target : a.targets)
        if (auto* l = padList(t, target)) return *l;
    return {};
}

Table KeyRebinding::applied(const Table& defaults, const Overrides& o) {
    // Works on a copy, so the defaults stay as they are. No two actions share a target, so the
    // order of the actions does not affect the result.
    Table t = defaults;
    for (const Action& a : actions()) {
        auto k = o.keys.find(a.id);
        auto p = o.pad.find(a.id);
        for (const Target& target : a.targets) {
            if (k != o.keys.end())
                if (auto* l = keyList(t, target)) *l = k->second;
            if (p != o.pad.end() && takesPad(a))
                if (auto* l = padList(t, target)) *l = p->second;
        }
    }
    return t;
}

// Reports the other actions that share at least one name with this one, and changes nothing. With
// keys {"e", "f"} here and {"f"} there, the other action is listed. Names are compared exactly, so
// both sides need the same letter case.
std::vector<const KeyRebinding::Action*> KeyRebinding::conflicts(const Table& table, const Action& action, bool pad) {
    std::vector<const Action*> out;
    const std::vector<std::string> mine = pad ? padOf(table, action) : keysOf(table, action);
    for (const Action& other : actions()) {
        // The id is compared too, so that a caller may pass its own copy of an action.
        if (&other == &action || other.id == action.id) continue;
        const std::vector<std::string> theirs = pad ? padOf(table, other) : keysOf(table, other);
        bool shared = std::any_of(mine.begin(), mine.end(),
                                  [&](const std::string& n) { return std::find(theirs.begin(), theirs.end(), n) != theirs.end(); });
        if (shared) out.push_back(&other);
    }
    return out;
}

json KeyRebinding::toJson(const Overrides& o) {
    return {{"version", kVersion}, {"keys", o.keys}, {"pad", o.pad}};
}

// Throws on a malformed file but skips unknown actions, and returns only once everything has been
// read, so a caller never gets half a set.
KeyRebinding::Overrides KeyRebinding::fromJson(const json& j) {
    if (!j.is_object()) throw std::runtime_error("expected an object");
    auto v = j.find("version");
    // The type is tested before get, so a version given as text leads to this message and not to a
    // JSON type error.
    if (v == j.end() || !v->is_number_integer() || v->get<int64_t>() != kVersion)
        throw std::runtime_error("expected \"version\": " + std::to_string(kVersion));
    Overrides o;
    for (const char* part : {"keys", "pad"}) {
        auto it = j.find(part);
        // Either part may be absent, which means that it overrides nothing.
        if (it == j.end()) continue;
        if (!it->is_object()) throw std::runtime_error(std::string(part) + ": expected an object of actions");
        const bool pad = std::string(part) == "pad";
        for (auto& [id, list] : it->items()) {
            const Action* a = find(id);
            if (!a) {
                // Perhaps written by a later version; the rest still counts.
                log::warn("{}: {}: no action '{}'; ignored", file().string(), part, id);
                continue;
            }
            // A pad entry for a stick action is an error, unlike an unknown id, because the action
            // is known to take none.
            if (pad && !takesPad(*a)) throw std::runtime_error(std::string(part) + "." + id + ": takes no pad buttons");
            (pad ? o.pad : o.keys)[id] = names(list, std::string(part) + "." + id, pad);
        }
    }
    return o;
}

std::filesystem::path KeyRebinding::file() {
    // Follows the open store's folder, so bindings lie beside the saves; without a store the
    // default folder is used.
    std::filesystem::path folder = KeyValueStore::hasGlobal() ? KeyValueStore::global().folder() : KeyValueStore::defaultFolder();
    return folder / "key_bindings.json";
}

KeyRebinding::Overrides KeyRebinding::load() {
    Overrides o;
    // The callback fills o while the file is being read. If readJson returns nothing, o is set
    // aside and empty overrides are returned.
    std::optional<json> j = safefile::readJson(file(), [&](const json& j) { o = fromJson(j); });
    return j ? o : Overrides{};
}

bool KeyRebinding::save(const Overrides& o) {
    // A second game on the same data folder saves nothing, as with prefs.json.
    if (KeyValueStore::hasGlobal() && KeyValueStore::global().readOnly()) return false;
    return safefile::writeJson(file(), toJson(o));
}

namespace {
void applyTo(Attached& a) {
    if (!a.bindings) return;
    // Built from the defaults and not from the live table; otherwise a removed override would
    // leave its old keys in place.
    Table t = KeyRebinding::applied(a.defaults, a.overrides);
    // The camera settings live in the store, not in the table.
    t.lookSensitivity = a.bindings->lookSensitivity();
    t.invertY = a.bindings->invertY();
    a.bindings->setTable(std::move(t));
}
} // namespace

void KeyRebinding::attach(InputBindings& bindings) {
    Attached& a = attached();
    a.bindings = &bindings;
    // The table must still be the unmodified one here. Attaching bindings that already carry
    // overrides would record those as the defaults.
    a.defaults = bindings.table();
    a.overrides = load();
    // Without overrides the table already holds the defaults and is left alone.
    if (!(a.overrides == Overrides{})) applyTo(a);
}

// Forgets the pointer, defaults and overrides together. The bindings keep the table they last
// received.
void KeyRebinding::detach() { attached() = Attached{}; }

const Table& KeyRebinding::defaults() { return attached().defaults; }
const KeyRebinding::Overrides& KeyRebinding::current() { return attached().overrides; }

void KeyRebinding::set(const Overrides& o) {
    Attached& a = attached();
    // Memory is updated first, and the result of save is not consulted: the new keys apply even if
    // nothing was written, but then last only for this run. With nothing attached, the overrides
    // are still saved and applyTo does nothing.
    a.overrides = o;
    save(o);
    applyTo(a);
}

} // namespace iw::game

#pragma once
#include "engine/input/InputBindings.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace iw::game {

// The player's own keys and pad buttons for the game's actions, kept in `key_bindings.json` in
// the data folder on top of the shipped table (assets/input/bindings.json, which stays the
// default). An action is what the player thinks of as one thing: FIRE, or FLY, which is the
// same key for the robot's fly button and the flying bike's take-off and landing.
class KeyRebinding {
public:
    enum class Slot { AxisNegative, AxisPositive, Button, Back, TiltLeft, TiltRight, TiltForward, TiltBackward };
    struct Target {
        Slot slot;
        std::string name; // axis or control; empty for back and tilt
    };
    struct Action {
        std::string id;    // stored name
        std::string label; // on screen
        std::vector<Target> targets;
        std::string padFixed; // shown instead of a pad binding (a stick), when pad buttons do not apply
    };
    // Keys and pad buttons the player chose, by action id; an absent action keeps the default.
    struct Overrides {
        std::map<std::string, std::vector<std::string>> keys, pad;
        bool operator==(const Overrides&) const = default;
    };

    static const std::vector<Action>& actions();
    static const Action* find(const std::string& id);

    // What an action is bound to in `table` (the first target's lists).
    static std::vector<std::string> keysOf(const InputBindings::Table& table, const Action& a);
    static std::vector<std::string> padOf(const InputBindings::Table& table, const Action& a);
    // `defaults` with the overrides written into every target of their actions.
    static InputBindings::Table applied(const InputBindings::Table& defaults, const Overrides& o);
    // Actions sharing `name` with `action` in `table` (keys, or pad buttons when `pad`).
    static std::vector<const Action*> conflicts(const InputBindings::Table& table, const Action& action, bool pad);

    static nlohmann::json toJson(const Overrides& o);
    // Throws std::runtime_error naming the entry that is wrong.
    static Overrides fromJson(const nlohmann::json& j);
    static std::filesystem::path file();
    // The stored overrides; a file that does not read is moved aside and the defaults are used.
    static Overrides load();
    static bool save(const Overrides& o);

    // The run's binding table: keeps its current table as the default and applies the stored
    // overrides on top. Later calls change only the overrides.
    static void attach(InputBindings& bindings);
    static void detach();
    static const InputBindings::Table& defaults();
    static const Overrides& current();
    // Stores and applies at once (the default table when `o` is empty).
    static void set(const Overrides& o);
};

} // namespace iw::game

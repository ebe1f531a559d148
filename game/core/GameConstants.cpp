#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/core/StoredKeys.h"

#include "engine/core/Journal.h"
#include "engine/store/KeyValueStore.h"

#include <limits>
#include <stdexcept>
#include <type_traits>

namespace iw::game {
namespace {
const bool registered = [] {
    StateSections::add("GameConstants", &GameConstants::toJson);
    return true;
}();
} // namespace

namespace {
// Every field once, in declared order: the dump and its reading back follow the same list.
template <class F>
void eachField(F&& f) {
    using G = GameConstants;
    f("currentLevel", G::currentLevel), f("TotalLevels", G::TotalLevels), f("PlayLevel", G::PlayLevel);
    f("TakeToSs", G::TakeToSs), f("isWatchVideoLevel", G::isWatchVideoLevel), f("takeToMm", G::takeToMm);
    f("gameJustStarted", G::gameJustStarted), f("levelComplete", G::levelComplete), f("levelFailed", G::levelFailed);
    f("currentRobot", G::currentRobot), f("reasonOfFailure", G::reasonOfFailure);
    f("isShowingWarning", G::isShowingWarning), f("gameStartTime", G::gameStartTime), f("difference", G::difference);
    f("adjustTimer", G::adjustTimer);
}
} // namespace

nlohmann::json GameConstants::toJson() {
    nlohmann::json j = nlohmann::json::object();
    eachField([&](const char* name, auto& v) { j[name] = v; });
    return j;
}

namespace {
// A value of exactly the field's kind: no number is cast into a bool or out of its range.
template <class T>
T checked(const nlohmann::json& v, const char* name) {
    auto wrong = [&] { return std::invalid_argument(std::string("GameConstants.") + name + ": " + v.dump() + " does not fit"); };
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) throw wrong();
        return v.get<bool>();
    } else {
        if (!v.is_number_integer()) throw wrong();
        // nlohmann keeps a positive integer as unsigned: both kinds are checked against both ends.
        if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max())
                                   : v.get<int64_t>() < std::numeric_limits<T>::min() || v.get<int64_t>() > std::numeric_limits<T>::max())
            throw wrong();
        return static_cast<T>(v.is_number_unsigned() ? static_cast<int64_t>(v.get<uint64_t>()) : v.get<int64_t>());
    }
}
} // namespace

void GameConstants::fromJson(const nlohmann::json& j) {
    // Checked whole before anything changes, so a bad value leaves every field as it was.
    eachField([&](const char* name, auto& v) {
        if (j.contains(name)) (void)checked<std::decay_t<decltype(v)>>(j.at(name), name);
    });
    eachField([&](const char* name, auto& v) {
        if (j.contains(name)) v = checked<std::decay_t<decltype(v)>>(j.at(name), name);
    });
}

void GameConstants::resetForTests() {
    currentLevel = 0;
    TotalLevels = 9;
    PlayLevel = TakeToSs = isWatchVideoLevel = takeToMm = gameJustStarted = false;
    levelComplete = levelFailed = false;
    currentRobot = 0;
    reasonOfFailure = 0;
    isShowingWarning = false;
    gameStartTime = 0;
    difference = 0;
    adjustTimer = false;
}

bool isSpecialLevel(int level) { return LevelRules::of(level).kind == LevelKind::Special; }

bool applyUnlockRule(int level) {
    KeyValueStore& store = KeyValueStore::global();
    int unlocked = store.getInt(StoredKeys::LevelsUnlocked, StoredDefaults::LevelsUnlocked);
    if (unlocked == level && unlocked < GameConstants::TotalLevels) {
        store.setInt(StoredKeys::LevelsUnlocked, level + 1);
        return true;
    }
    return false;
}

} // namespace iw::game

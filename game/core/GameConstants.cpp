#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/core/StoredKeys.h"

#include "engine/core/Journal.h"
#include "engine/store/KeyValueStore.h"

namespace iw::game {
namespace {
const bool registered = [] {
    StateSections::add("GameConstants", &GameConstants::toJson);
    return true;
}();
} // namespace

nlohmann::json GameConstants::toJson() {
    nlohmann::json j;
    j["currentLevel"] = currentLevel;
    j["TotalLevels"] = TotalLevels;
    j["PlayLevel"] = PlayLevel;
    j["TakeToSs"] = TakeToSs;
    j["isWatchVideoLevel"] = isWatchVideoLevel;
    j["takeToMm"] = takeToMm;
    j["gameJustStarted"] = gameJustStarted;
    j["levelComplete"] = levelComplete;
    j["levelFailed"] = levelFailed;
    j["currentRobot"] = currentRobot;
    j["reasonOfFailure"] = reasonOfFailure;
    j["isShowingWarning"] = isShowingWarning;
    j["gameStartTime"] = gameStartTime;
    j["difference"] = difference;
    j["adjustTimer"] = adjustTimer;
    return j;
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

#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>

namespace iw::game {

// The process-wide game state: plain class-wide fields that survive scene loads and start from
// these values with every new process.
struct GameConstants {
    static inline int32_t currentLevel = 0;
    static inline int32_t TotalLevels = 9;
    static inline bool PlayLevel = false;
    static inline bool TakeToSs = false;
    static inline bool isWatchVideoLevel = false;
    static inline bool takeToMm = false;
    static inline bool gameJustStarted = false;
    static inline bool levelComplete = false;
    static inline bool levelFailed = false;
    static inline int32_t currentRobot = 0;
    static inline int32_t reasonOfFailure = 0;
    static inline bool isShowingWarning = false;
    static inline int64_t gameStartTime = 0;  // binary date-time, as stored in "sysString"
    static inline int64_t difference = 0;     // time span in 100 ns ticks
    static inline bool adjustTimer = false;

    // Every field in declared order, for the state dump.
    static nlohmann::json toJson();
    // Sets the fields toJson wrote (absent ones stay); a value of the wrong kind or range throws
    // std::invalid_argument and changes nothing.
    static void fromJson(const nlohmann::json& j);
    // Back to the values of a new process (tests).
    static void resetForTests();
};

// Regular levels are 0..TotalLevels; later numbers are special levels (LevelRules).
bool isSpecialLevel(int level);

// The unlock rule, applied when `level` is completed: "LevelsUnlocked" grows by one when it
// equals the completed level and is below the last regular level. Returns true when it wrote.
bool applyUnlockRule(int level);

} // namespace iw::game

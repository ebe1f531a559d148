#pragma once
#include <string>

namespace iw::game {

// Names of the stored keys that code refers to by constant; each holds its own name.
// The other keys ("RateUs", "RateIt", "sysString", "differnce", "ConsentAccepted",
// "ConsentGiven", "ConsentValue", "Tutorial_Done") are named at their call sites.
struct StoredKeys {
    static inline const std::string musicValue = "musicValue";
    static inline const std::string fxValue = "fxValue";
    static inline const std::string LevelsUnlocked = "LevelsUnlocked";
    static inline const std::string coins = "coins";
    static inline const std::string RobotSelectionFirstTime = "RobotSelectionFirstTime";
    static inline const std::string robot1 = "robot1";
    static inline const std::string robot2 = "robot2";
};

// Defaults every call site uses when a key is absent.
struct StoredDefaults {
    static constexpr float musicValue = 0.6f;
    static constexpr float fxValue = 0.8f;
    static constexpr int LevelsUnlocked = 0;
    static constexpr int coins = 0;
    static constexpr int RateIt = 1;
};

} // namespace iw::game

#pragma once
#include "game/levels/LevelModel.h"

#include "engine/core/Event.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <string>

namespace iw::game {

// Level type codes, the argument of `LevelHandler::SetLevelType`.
enum LevelTypeCode : int32_t { kShootingLevel = 1, kRescueLevel = 2, kDualLevel = 3 };

// Starts the level numbered GameConstants::currentLevel: activates that child's record and
// announces it over the first seconds (frames counted from the one in which it is enabled):
//   +2 frames   ShowWeaponary (shooting and dual levels), the record is activated
//   +3 frames   SetStartPosition
//   1 s         SetLevelType (once per flag set, 1, 2, 3), then, for regular levels only,
//               SetPickUpPosition (rescue, dual) and SetEnemiesToKill (shooting, dual)
//   10 s / 2 s  SetLevelObjectiveText (10 s in levels 0, 1, 3, 5, 7, 8, which open with a scene)
// All on game time, so a paused game holds the announcements back.
class LevelHandler : public Component {
public:
    // Handler types of the class-wide events; subscribers' members take exactly these arguments:
    //   void SetLevelType(int), void SetLevelObjectiveText(const std::string&), void ShowWeaponary(),
    //   void SetStartPosition(ScenePoint), void SetPickUpPosition(ScenePoint), void SetEnemiesToKill(int).
    using LevelType = Event<int>;
    using LevelObjectiveText = Event<const std::string&>;
    using RobotWeapons = Event<>;
    using StartPosition = Event<ScenePoint>;
    using PickingUpPosition = Event<ScenePoint>;
    using EnemiesToKill = Event<int>;

    static inline LevelType SetLevelType;
    static inline LevelObjectiveText SetLevelObjectiveText;
    static inline RobotWeapons ShowWeaponary;
    static inline StartPosition SetStartPosition;
    static inline PickingUpPosition SetPickUpPosition;
    static inline EnemiesToKill SetEnemiesToKill;

    Ref<LevelModel> levelModel;
    int32_t currentLevel = 0;
    bool isShootingLevel = false;
    bool isRescueLevel = false;
    bool isDualLevel = false;
    std::string objectiveText;
    ScenePoint startPosition;
    ScenePoint pickUpPosition;
    int32_t criminalsToKill = 0;

    // Re-announces the objective; also called when a mission script asks to show it again.
    void SetObjectiveText();
    void SetPickingPosition();
    void SpawnAtStartPosition();

    // Seconds after enabling at which the objective of `level` is first announced.
    static float objectiveDelay(int level);

protected:
    void onEnable() override;

private:
    void announceSpecialLevel();
    Routine AddDelay();
    Routine StartGamePlay();
    Routine SetGame();
    Routine spawn();

    LevelModel* recordAt(int level) const;
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// The level cards: locks the levels not yet opened, lets one locked level be played once for a
// rewarded video, and hands the chosen level to the robot selection or, for the levels that
// need no robot, straight to the gameplay scene.
class LevelSelectionScript : public Component {
public:
    // Card i (child i) is level i; its children 0 and 1 show only while it is locked.
    Ref<GameObject> levelCards;
    // The level last tapped or offered through a video; read when the video completes.
    int levelNo = 0;
    Ref<GameObject> simpleLevels;
    Ref<GameObject> robotSelection;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    void LevelCardClicked(int levelNumber);
    void LockClicked();
    void watchVideoToPlay(int value);
    void ContractsButtonUp();
    void BackToSimpleLevelsPressed();
    void backButtonPressed();
    void startWatchVideoLevel();

    // Shows the lock overlays of every card past "LevelsUnlocked".
    void refreshCards();
    // Levels that start without the robot selection.
    static bool skipsRobotSelection(int level);
};

} // namespace iw::game

#pragma once
#include "game/levels/LevelModel.h"

#include <string>

namespace iw {
class GameObject;
}

namespace iw::game {

class GamePlayManager;

// The gameplay manager's level flow: the level handler's announcements to the robot and the
// HUD, the dialogs, the missions' completion and objective requests, the reload for next and
// restart, and enemies held back while the HUD is not running.
class GamePlayLevelFlow {
public:
    explicit GamePlayLevelFlow(GamePlayManager& manager) : m_(manager) {}

    void holdEnemyFire();
    void SetPickUpPosition(ScenePoint pickingPosition);
    void SetLevelType(int type);
    void SetLevelObjectiveText(const std::string& objectiveText);
    void SetStartPosition(ScenePoint startPosition);
    void ShowControls(GameObject* dialogueReference);
    void ShowLevelObjective();
    void LevelCompleteHandler();
    void TutuorialEnd();
    void OnNextPressed();
    void OnRestartPressed();
    void SetGamePaused(bool value);

private:
    void reloadGamePlay();

    GamePlayManager& m_;
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/core/LevelRules.h"

#include <vector>

namespace iw::game {

// Routes a freshly loaded "GamePlay" scene to the level selection, the main menu or a level,
// from the routing flags of GameConstants, and wakes a level's objects in the order it needs.
class GameManager : public Component {
public:
    Ref<GameObject> mainMenu;
    std::vector<Ref<GameObject>> ssDetails;
    Ref<GameObject> levelHandler;
    Ref<GameObject> gpManager;
    Ref<GameObject> gpUiManager;
    Ref<GameObject> Environment;
    Ref<GameObject> character;
    Ref<GameObject> npcManager;
    Ref<GameObject> mainCam;
    Ref<GameObject> robotControls;
    Ref<GameObject> jetControls;
    Ref<GameObject> convertToJetButton;
    Ref<GameObject> bike;
    Ref<GameObject> bikecam;
    Ref<GameObject> robot;

    using Group = StartGroup;
    static Group groupOf(int level) { return LevelRules::of(level).group; }

    void awake() override;

    // Available to scene bindings: wait 2 s, then show child 3 of the character root.
    void onesecondtake();

private:
    void openLevelSelection();
    void openMainMenu();
    void startLevel();
    Routine bikeRoutine(int level);
    Routine robotControlsRoutine();
    Routine oneSecondTakeRoutine();
    GameObject* characterChild(int index) const;
};

} // namespace iw::game

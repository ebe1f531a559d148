#pragma once
#include "game/gameplay/GamePlayManager.h"
#include "game/gameplay/HeroControllerExtension.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"

#include "engine/ui/Image.h"

namespace iw::game {

// A level in progress around the robot: the sound manager, the HUD with its bars, glow, fail
// dialog and stamps (its objective dialog already closed), and the gameplay manager, which
// wakes when the test hands it the robot.
class RobotLevel : public GamePhysicsTest {
protected:
    RobotLevel() {
        useRecordingAds();
        useRecordingAnalytics();
        scene->createObject("SoundManager")->addComponent<SoundManager>();

        GameObject* root = scene->createObject("HUD");
        root->setActive(false);
        hud = root->addComponent<GpUiManager>();
        hud->healthBarFiller = child("Health", root)->addComponent<ui::Image>();
        hud->staminaFiller = child("Stamina", root)->addComponent<ui::Image>();
        hud->staminaIncreaseAmount = 0.1f;
        hud->staminaDecreaseAmount = 0.1f;
        hud->GlowImage = glow = child("Glow", root, false);
        hud->levelFailDialogue = failDialog = child("FailDialog", root, false);
        for (const char* n : {"TimeUpStamp", "DestroyedStamp"}) hud->reasonsOfLevelFail.push_back(child(n, root, false));
        for (const char* n : {"TopBar", "StatusBars", "LookPad"}) hud->commonControls.push_back(child(n, root, false));
        root->setActive(true);
        hud->isGamePaused = false;

        camera = scene->createObject("MainCamera");
        managerObject = scene->createObject("GamePlayManager");
        managerObject->setActive(false);
        manager = managerObject->addComponent<GamePlayManager>();
        manager->gpUiManager = hud;
        manager->playerCam = camera;
        manager->robotDeathScene = deathScene = scene->createObject("RobotDeathScene");
        manager->flareParticles = flares = child("Flares", deathScene);
        deathScene->setActive(false);
    }
    ~RobotLevel() override {
        if (managerObject) managerObject->setActive(false);
    }

    GameObject* child(const char* name, GameObject* parent, bool active = true) {
        GameObject* o = scene->createObject(name, parent);
        o->setActive(active);
        return o;
    }

    // The manager finds the robot's components when it is created, as in the game.
    void startLevel(GameObject* robot) {
        manager->myPlayer = robot;
        managerObject->setActive(true);
        frames(1);
    }

    GpUiManager* hud = nullptr;
    GameObject* glow = nullptr;
    GameObject* failDialog = nullptr;
    GameObject* camera = nullptr;
    GameObject* managerObject = nullptr;
    GamePlayManager* manager = nullptr;
    GameObject* deathScene = nullptr;
    GameObject* flares = nullptr;
};

} // namespace iw::game

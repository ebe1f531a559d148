#pragma once
#include "game/core/GameConstants.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/gameplay/HeroControllerExtension.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"

#include "engine/store/KeyValueStore.h"
#include "engine/ui/Image.h"
#include "kits/ads/RecordingAdService.h"
#include "kits/analytics/AnalyticsSink.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <filesystem>
#include <string>

namespace iw::game {

// A level in progress around the robot: the sound manager, the HUD with its bars, glow, fail
// dialog and stamps (its objective dialog already closed), and the gameplay manager, which
// wakes when the test hands it the robot.
class RobotLevel : public test::PhysicsTest {
protected:
    RobotLevel() {
        GameConstants::resetForTests();
        kits::AdService::setCurrent(std::make_unique<kits::RecordingAdService>());
        kits::AnalyticsSink::setCurrent(kits::AnalyticsSink::make("recording", ""));
        dir = std::filesystem::temp_directory_path() / ("iw-robot-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        KeyValueStore::open(dir);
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
        kits::AdService::setCurrent(nullptr);
        kits::AnalyticsSink::setCurrent(nullptr);
        GameConstants::resetForTests();
        std::filesystem::remove_all(dir);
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

    // Sound cues in the journal; `on` picks the switched cues that were turned on (or off).
    int cues(const std::string& name) const {
        int n = 0;
        for (auto& e : Journal::channel("sound"))
            if (e["cue"] == name) ++n;
        return n;
    }
    int cues(const std::string& name, bool on) const {
        int n = 0;
        for (auto& e : Journal::channel("sound"))
            if (e["cue"] == name && e.value("on", !on) == on) ++n;
        return n;
    }

    std::filesystem::path dir;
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

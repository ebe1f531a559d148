#pragma once
#include "game/core/GameManager.h"
#include "game/services/AdsUtility.h"
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"

#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

#include <string>

namespace iw::game {

// "GamePlay" as the menus see it: both selection screens from their scene files, a sound manager
// that journals its cues and the scene flow that routes a load (with a stand-in main menu when
// `withMainMenu`), on a 1280x720 screen with recording adverts and analytics.
class SelectionScreens : public GameTest {
protected:
    SelectionScreens() {
        log::clearLines();
        AdsUtility::ad_Counter = 0;
        AdsUtility::resetConsentGate(true);
        ads = &useRecordingAds();
        useRecordingAnalytics();
        Assets::setRoot(IRONWING_ASSET_DIR);
        ui.setScreenSize({1280, 720});
        engine.addSystem(&ui);
        engine.setSceneBuilder([this](Scene& s, const std::string& name) {
            if (name == "GamePlay") build(s);
        });
    }
    ~SelectionScreens() override { engine.removeSystem(&ui); }

    GameObject* object(const std::string& path) { return engine.scene().find(path, true); }
    bool active(const std::string& path) {
        GameObject* o = object(path);
        return o && o->activeInHierarchy();
    }
    // A finger down and up at the centre of the object's rect, as a player taps it.
    void touch(const std::string& path) {
        frames(1); // lays out what the last call showed
        GameObject* o = object(path);
        ASSERT_TRUE(o && o->activeInHierarchy()) << path << " is not on screen";
        const ui::Rect r = o->getComponent<ui::RectTransform>()->rect();
        const glm::vec2 at = (r.min + r.max) * 0.5f;
        ui.pointerDown(0, at);
        ui.pointerUp(0, at);
    }

    bool withMainMenu = false;
    kits::RecordingAdService* ads = nullptr;
    ui::UiSystem ui;
    int loads = 0; // scenes built since the test last cleared it

private:
    void build(Scene& s) {
        ++loads;
        s.createObject("SoundManager")->addComponent<SoundManager>();
        SceneLoader::loadText(s, R"({"objects": [{"include": "scenes/gameplay/level_selection.json"},
                                                 {"include": "scenes/gameplay/robot_selection.json"}]})",
                              "menus.json");
        GameObject* menu = nullptr;
        if (withMainMenu) {
            menu = s.createObject("MainMenu");
            menu->setActive(false);
        }
        GameObject* flow = s.createObject("GameManager");
        flow->setActive(false);
        auto* g = flow->addComponent<GameManager>();
        g->mainMenu = menu;
        g->ssDetails = {s.find("/LevelSelection", true)};
        flow->setActive(true);
    }
};

} // namespace iw::game

/*
 * Opens the pause, objective and secondary dialogs from their scene file and works their buttons,
 * partly by touches through the UI system and partly by direct calls to the handlers. The handlers
 * answer through class-wide events, which the fixture records in order in raised, and through the
 * time scale, the level flags, the HUD objects and the sound journal. Touches need a frame after a
 * dialog opens, so that its rects are laid out before the tap point is taken from them.
 */
#include "game/core/GameConstants.h"
#include "game/ui/ObjectiveDialogueHandler.h"
#include "game/ui/PauseHandler.h"
#include "game/ui/SecondaryDialogueScript.h"
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

// The dialogs file loaded where the game puts it, under /HUD/Dialogs of a 1920x1080 canvas,
// with a sound manager that journals its cues and the HUD objects the file points at.
class Dialogs : public GameTest {
protected:
    Dialogs() {
        Assets::setRoot(IRONWING_ASSET_DIR);
        ui.setScreenSize({1920, 1080});
        // The engine keeps a pointer to a member of this fixture, so the destructor has to remove
        // it again before ui is destroyed.
        engine.addSystem(&ui);
        scene = &engine.loadSceneNow("dialogs");
        scene->createObject("SoundManager")->addComponent<SoundManager>();
        GameObject* hud = scene->createObject("HUD");
        hud->addComponent<ui::Canvas>();
        hud->addComponent<ui::RectTransform>();
        for (const char* name : {"JetMap", "TopBar", "StatusBars", "LookPad"}) {
            GameObject* o = scene->createObject(name, hud);
            o->addComponent<ui::RectTransform>();
            // Switched off at the start, so a test that finds one active knows that a handler
            // turned it on.
            o->setActive(false);
        }
        GameObject* dialogs = scene->createObject("Dialogs", hud);
        SceneLoader::loadFile(*scene, "scenes/gameplay/dialogs.json", dialogs);
        // The dialogs may be inactive after loading, so these searches include inactive objects.
        pauseDialog = scene->find("/HUD/Dialogs/PauseDialog", true);
        objectiveDialog = scene->find("/HUD/Dialogs/ObjectiveDialog", true);
        secondary = scene->find("/HUD/Dialogs/SecondaryDialogue", true);
        PauseHandler::ShowGameControls.subscribe(this, [this](GameObject* o) {
            raised.push_back("ShowGameControls");
            closedDialog = o;
            // Taken inside the callback because the order matters: a check after the event could
            // not tell whether the dialog was hidden before or after the HUD heard of it. A null
            // object counts as not hidden.
            closedWasInactive = o && !o->activeSelf();
        });
        PauseHandler::OnRestartPressed.subscribe(this, [this] { raised.push_back("OnRestartPressed"); });
        ObjectiveDialogueHandler::ShowControls.subscribe(this, [this](GameObject* o) {
            raised.push_back("ShowControls");
            closedDialog = o;
        });
        frames(1);
    }
    // The events are class-wide and outlive the fixture. Their callbacks capture this, so one left
    // subscribed would write into a destroyed object when the next test raises it.
    ~Dialogs() override {
        PauseHandler::ShowGameControls.unsubscribe(this);
        PauseHandler::OnRestartPressed.unsubscribe(this);
        ObjectiveDialogueHandler::ShowControls.unsubscribe(this);
        engine.removeSystem(&ui);
    }

    // A finger down and up at the centre of the object's rect, as a player taps it.
    void touch(const std::string& path) {
        GameObject* o = scene->find(path);
        // An ASSERT here ends only touch(), not the calling test, so the test goes on to its own
        // checks without the tap.
        ASSERT_NE(o, nullptr) << path << " is not on screen";
        const ui::Rect r = o->getComponent<ui::RectTransform>()->rect();
        const glm::vec2 at = (r.min + r.max) * 0.5f;
        // Down and up come at the same point with no frame between them, so whatever a tap does
        // has to be visible as soon as touch() returns.
        ui.pointerDown(0, at);
        ui.pointerUp(0, at);
    }
    // Includes inactive objects, since the HUD objects start switched off.
    GameObject* hudObject(const char* name) const { return scene->find(std::string("/HUD/") + name, true); }

    ui::UiSystem ui;
    GameObject* pauseDialog = nullptr;
    GameObject* objectiveDialog = nullptr;
    GameObject* secondary = nullptr;
    std::vector<std::string> raised;
    GameObject* closedDialog = nullptr;
    bool closedWasInactive = false;
};

TEST_F(Dialogs, EveryButtonSitsOnItsPanelWithALabel) {
    pauseDialog->setActive(true);
    objectiveDialog->setActive(true);
    // For the secondary dialogue it is the panel child that is opened, not the object that carries
    // the script.
    secondary->transform().children()[SecondaryDialogueScript::kPanelChild]->gameObject().setActive(true);
    frames(1);
    const ui::Rect screen{{0, 0}, {1920, 1080}};
    // Shared edges count as inside, so a panel that fills the whole screen passes.
    auto inside = [](const ui::Rect& inner, const ui::Rect& outer) {
        return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
               inner.max.y <= outer.max.y;
    };
    int buttons = 0;
    for (GameObject* dialog : {pauseDialog, objectiveDialog, secondary})
        for (ui::Button* b : dialog->getComponentsInChildren<ui::Button>()) {
            ++buttons;
            // A button is expected to be a direct child of its panel; an extra object between them
            // would be measured as the panel.
            GameObject& panel = b->gameObject().transform().parent()->gameObject();
            const ui::Rect rb = b->getComponent<ui::RectTransform>()->rect();
            EXPECT_TRUE(inside(rb, panel.getComponent<ui::RectTransform>()->rect())) << b->gameObject().path();
            EXPECT_TRUE(inside(panel.getComponent<ui::RectTransform>()->rect(), screen)) << panel.path();
            EXPECT_GE(rb.max.y - rb.min.y, 100.0f) << "big enough for a thumb: " << b->gameObject().path();
            auto* label = b->getComponentInChildren<ui::Text>();
            ASSERT_NE(label, nullptr) << b->gameObject().path();
            EXPECT_FALSE(label->text.empty());
        }
    // The count keeps the loop honest: if no buttons were found, the checks above would pass
    // without testing anything. Pause has three, the other two dialogs one each.
    EXPECT_EQ(buttons, 5) << "resume, restart, home and two OK buttons";
}

TEST_F(Dialogs, ResumeHidesTheDialogThenHandsItBackAndRestoresTime) {
    pauseDialog->setActive(true);
    // Nearly zero stands for a paused game; resuming has to bring it back to exactly 1.
    Time::setTimeScale(0.00001f);
    frames(1);
    touch("/HUD/Dialogs/PauseDialog/Panel/ResumeButton");
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(pauseDialog->activeSelf());
    EXPECT_EQ(raised, (std::vector<std::string>{"ShowGameControls"}));
    EXPECT_EQ(closedDialog, pauseDialog);
    EXPECT_TRUE(closedWasInactive) << "the dialog is closed before the HUD hears of it";
    EXPECT_EQ(cues("PlayButtonClickSound"), 1);
}

TEST_F(Dialogs, ResumeBringsBackTheFlightMap) {
    GameObject* map = hudObject("JetMap");
    pauseDialog->setActive(true);
    // Called directly, without a tap, so no frame is needed for layout.
    pauseDialog->getComponent<PauseHandler>()->ResumeClicked();
    EXPECT_TRUE(map->activeSelf());
}

TEST_F(Dialogs, RestartReplaysTheLevelAndHomeLeavesTheFlagsForTheMenu) {
    struct Case {
        const char* name;
        const char* button;
        bool playLevel;
    };
    // Both buttons raise the same OnRestartPressed event, so PlayLevel is what tells them apart:
    // true replays the level, false leads to the menu. currentLevel must stay at 5 in both cases.
    for (const Case& c : {Case{"restart replays the level", "RestartButton", true},
                          Case{"home opens the main menu", "HomeButton", false}}) {
        SCOPED_TRACE(c.name);
        // Both records are emptied for each case; otherwise the second pass would see two events
        // and two clicks.
        raised.clear();
        Journal::clear();
        // The restart case leaves this true, so it is put back before the home case, which expects
        // false.
        GameConstants::PlayLevel = false;
        GameConstants::currentLevel = 5;
        pauseDialog->setActive(true);
        Time::setTimeScale(0.00001f);
        frames(1);
        touch(std::string("/HUD/Dialogs/PauseDialog/Panel/") + c.button);
        EXPECT_EQ(GameConstants::PlayLevel, c.playLevel);
        EXPECT_EQ(GameConstants::currentLevel, 5);
        EXPECT_FALSE(GameConstants::TakeToSs);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
        EXPECT_EQ(raised, (std::vector<std::string>{"OnRestartPressed"}));
        EXPECT_EQ(cues("PlayButtonClickSound"), 1);
    }
}

TEST_F(Dialogs, ObjectiveSoundsOnlyAtTheFirstOpeningAndShowsEachNewText) {
    auto* handler = objectiveDialog->getComponent<ObjectiveDialogueHandler>();
    objectiveDialog->setActive(true);
    handler->SetObjectiveText("Take down all 5.");
    frames(1);
    // This search finds active objects only, so it is done while the dialog is open; the pointer
    // is then kept for the second opening.
    auto* label = scene->find("/HUD/Dialogs/ObjectiveDialog/Panel/Message")->getComponent<ui::Text>();
    EXPECT_EQ(label->text, "Take down all 5.");
    EXPECT_EQ(cues("PlayDialogueBoxSound"), 1);

    touch("/HUD/Dialogs/ObjectiveDialog/Panel/OkButton");
    // OK only raises the event and the dialog stays open, which is why the test closes it by hand
    // below.
    EXPECT_EQ(raised, (std::vector<std::string>{"ShowControls"}));
    EXPECT_EQ(closedDialog, objectiveDialog);
    objectiveDialog->setActive(false); // the HUD closes it

    objectiveDialog->setActive(true);
    handler->SetObjectiveText("Carry the hostage out.");
    frames(1);
    EXPECT_EQ(label->text, "Carry the hostage out.");
    EXPECT_EQ(handler->objectiveText, "Carry the hostage out.");
    EXPECT_EQ(cues("PlayDialogueBoxSound"), 1) << "no sound when the objective shows again";
}

TEST_F(Dialogs, OkShowsTheCommonControlsAndHidesTheSecondOnPigeonAndJetLevels) {
    auto* handler = objectiveDialog->getComponent<ObjectiveDialogueHandler>();
    struct Case {
        int level;
        bool secondShown;
    };
    // Levels 2, 4 and 6 hide the second entry of the common controls; 9, 0 and 3 keep it, with 0
    // and 3 checking the neighbours of the hiding levels.
    for (const Case& c : {Case{4, false}, Case{2, false}, Case{6, false}, Case{9, true}, Case{0, true}, Case{3, true}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // The controls are switched off in each pass, so what is active afterwards comes from this
        // click and not from the level before.
        for (auto& r : handler->commoncontrols) r->setActive(false);
        GameConstants::currentLevel = c.level;
        Time::setTimeScale(0.00001f);
        objectiveDialog->setActive(true);
        handler->OkButtonClicked();
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
        EXPECT_TRUE(hudObject("TopBar")->activeSelf());
        EXPECT_EQ(hudObject("StatusBars")->activeSelf(), c.secondShown) << "the robot's bars";
        EXPECT_TRUE(hudObject("LookPad")->activeSelf());
    }
    // Level 4 would hide the entry at index 1, which a list of one does not have; the click must
    // still show the entry that is there.
    handler->commoncontrols = {hudObject("TopBar")};
    GameConstants::currentLevel = 4;
    handler->OkButtonClicked(); // a short list has no second entry to hide
    EXPECT_TRUE(hudObject("TopBar")->activeSelf());
}

TEST_F(Dialogs, SecondaryMessageStaysHalfASecondAfterOk) {
    SecondaryDialogueScript* sds = SecondaryDialogueScript::SDS.get();
    ASSERT_NE(sds, nullptr);
    EXPECT_EQ(&sds->gameObject(), secondary);
    GameObject* panel = sds->panel();
    ASSERT_NE(panel, nullptr);
    auto* message = panel->transform().children()[0]->children()[SecondaryDialogueScript::kMessageChild]
                        ->gameObject().getComponent<ui::Text>();
    ASSERT_NE(message, nullptr) << "the message is the Text on child 5 of the panel's child 0";
    ASSERT_GE(sds->SecObj.size(), 2u);

    // Messages are chosen by an index from 0. The call only changes the text, so it may be made
    // while the panel is closed.
    sds->SecondaryText(1);
    EXPECT_FALSE(panel->activeSelf()) << "the caller opens the panel";
    EXPECT_EQ(message->text, sds->SecObj[1]);
    panel->setActive(true);
    frames(1);
    touch("/HUD/Dialogs/SecondaryDialogue/Panel/Box/OkButton");
    // The wait is half a second: 27 frames are 0.45 s and still inside it, and four more make 31
    // frames, about 0.52 s.
    frames(27); // 0.45 s
    EXPECT_TRUE(panel->activeSelf());
    frames(4);
    EXPECT_FALSE(panel->activeSelf());

    sds->SecondaryText(0);
    EXPECT_EQ(message->text, sds->SecObj[0]);
    // Out of range only while the scene file has at most seven messages; an eighth would give
    // index 7 a text and fail the next check.
    sds->SecondaryText(7); // no such message: the last one stays
    EXPECT_EQ(message->text, sds->SecObj[0]);
}

TEST_F(Dialogs, SecondaryOkWaitsOnGameTime) {
    GameObject* panel = SecondaryDialogueScript::SDS->panel();
    panel->setActive(true);
    // OK is pressed at normal speed and time slows before the next frame, so the wait has begun
    // but hardly moves: 120 frames at this scale are about 0.00002 s of game time.
    SecondaryDialogueScript::SDS->OKButton();
    Time::setTimeScale(0.00001f);
    frames(120);
    EXPECT_TRUE(panel->activeSelf()) << "a paused game keeps the message up";
    Time::setTimeScale(1.0f);
    frames(31);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(Dialogs, TheLatestSecondaryDialogIsTheOneCallersReach) {
    SecondaryDialogueScript* first = SecondaryDialogueScript::SDS.get();
    GameObject* other = scene->createObject("Other");
    // Adding the component is enough to take over SDS, with no frame needed.
    auto* second = other->addComponent<SecondaryDialogueScript>();
    EXPECT_EQ(SecondaryDialogueScript::SDS.get(), second);
    EXPECT_NE(first, second);
    scene->destroy(other);
    frames(1);
    // The first dialog still exists, but SDS does not fall back to it when the later one is
    // destroyed.
    EXPECT_EQ(SecondaryDialogueScript::SDS.get(), nullptr) << "a destroyed dialog is never reached";
}

} // namespace
} // namespace iw::game

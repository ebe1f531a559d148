/*
 * Checks the gameplay manager against a small scene built in code, with the HUD, its dialogs, a
 * level handler, the robot and the objects the manager switches. A test sets the level or the
 * manager's fields, activates the manager, raises the static events that other objects would
 * raise, steps frames, and reads the HUD, the stored values, the sound journal or the recorded
 * scene loads. The events, game constants, store, journal and clock are shared by the whole
 * process, so the fixture resets what it uses and takes the manager off the events at the end.
 */
#include "game/gameplay/GamePlayManager.h"

#include "game/core/GameConstants.h"
#include "game/gameplay/HeroControllerExtension.h"
#include "game/gameplay/HomingMissile_Launcher.h"
#include "game/gameplay/LauncherMechanics_Handler.h"
#include "game/gameplay/MiniGun_FireScript_Handler.h"
#include "game/levels/AccidentHandler.h"
#include "game/levels/AmbulanceHandler.h"
#include "game/levels/DropPerson.h"
#include "game/levels/FinalSpotHandler.h"
#include "game/levels/HiestHandler.h"
#include "game/levels/RobotBattleHandler.h"
#include "game/levels/RoofTopFireHandler.h"
#include "game/levels/TriosLevelHandler.h"
#include "game/levels/level_complete.h"
#include "game/levels/Plant_Bomb.h"
#include "game/levels/Spy_Office_Level.h"
#include "game/levels/capture_picture.h"
#include "game/levels/LevelHandler.h"
#include "game/levels/PersonHitHandler.h"
#include "game/levels/PickUpHandler.h"
#include "game/levels/TutorialHandler.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/ObjectiveDialogueHandler.h"
#include "game/ui/LevelEndHandler.h"
#include "game/ui/PauseHandler.h"
#include "game/ui/SoundManager.h"

#include "kits/enemy/EnemyAttack.h"
#include "kits/enemy/EnemyDamage.h"
#include "kits/locomotion/HeroCtrl.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Text.h"

#include <filesystem>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace iw::game {
namespace {

namespace fs = std::filesystem;
using Snapshot = std::vector<std::pair<const void*, std::array<unsigned char, 16>>>;

// Every event the manager listens to today, by owner and name.
struct Subscription {
    // Shown in failure messages, to tell which event has a handler too many or too few.
    const char* name;
    // Hides the event's own type: the events carry different arguments, and this lets all of them
    // sit in one list.
    std::function<Snapshot()> snapshot;
};
// Works for any event that offers snapshot(), whatever its arguments.
template <class E>
Subscription row(const char* name, E& event) {
    // Holds a reference, not a copy, so each call sees the handlers of that moment. This needs an
    // event that outlives the list, which the static ones do.
    return {name, [&event] { return event.snapshot(); }};
}
// The tests see only the events listed here. When the manager subscribes to another event, it
// needs a row too, or a handler left behind on it goes unnoticed. The list is built on first use
// and then kept.
const std::vector<Subscription>& subscriptions() {
    static const std::vector<Subscription> rows = {
        row("LevelHandler.SetPickUpPosition", LevelHandler::SetPickUpPosition),
        row("LevelHandler.SetLevelType", LevelHandler::SetLevelType),
        row("LevelHandler.SetLevelObjectiveText", LevelHandler::SetLevelObjectiveText),
        row("LevelHandler.ShowWeaponary", LevelHandler::ShowWeaponary),
        row("LevelHandler.SetStartPosition", LevelHandler::SetStartPosition),
        row("LevelHandler.SetEnemiesToKill", LevelHandler::SetEnemiesToKill),
        row("RobotBattleHandler.SetEnemiesToKill", RobotBattleHandler::SetEnemiesToKill),
        row("RobotBattleHandler.ShowLevelObjective", RobotBattleHandler::ShowLevelObjective),
        row("HiestHandler.ShowLevelObjective", HiestHandler::ShowLevelObjective),
        row("RoofTopFireHandler.ShowLevelObjective", RoofTopFireHandler::ShowLevelObjective),
        row("TriosLevelHandler.ShowLevelObjective", TriosLevelHandler::ShowLevelObjective),
        row("TriosLevelHandler.SetPickUpPosition", TriosLevelHandler::SetPickUpPosition),
        row("GpUiManager.OnFlyPressed", GpUiManager::OnFlyPressed),
        row("GpUiManager.OnFirePressed", GpUiManager::OnFirePressed),
        row("GpUiManager.OnEquipWeaponPressed", GpUiManager::OnEquipWeaponPressed),
        row("GpUiManager.OnRocketFirePressed", GpUiManager::OnRocketFirePressed),
        row("GpUiManager.OnPickUpPressed", GpUiManager::OnPickUpPressed),
        row("GpUiManager.DisableJoyStick", GpUiManager::DisableJoyStick),
        row("GpUiManager.StopRobotFlying", GpUiManager::StopRobotFlying),
        row("GpUiManager.ShowWarning", GpUiManager::ShowWarning),
        row("GpUiManager.CancelWarning", GpUiManager::CancelWarning),
        row("GpUiManager.OnRobotDied", GpUiManager::OnRobotDied),
        row("ObjectiveDialogueHandler.ShowControls", ObjectiveDialogueHandler::ShowControls),
        row("PauseHandler.ShowGameControls", PauseHandler::ShowGameControls),
        row("PauseHandler.OnRestartPressed", PauseHandler::OnRestartPressed),
        row("LevelEndHandler.OnNextPressed", LevelEndHandler::OnNextPressed),
        row("LevelEndHandler.OnRestartPressed", LevelEndHandler::OnRestartPressed),
        row("GpUiManager.OnSwitchToRobotMode", GpUiManager::OnSwitchToRobotMode),
        row("GpUiManager.OnSwitchTojetMode", GpUiManager::OnSwitchTojetMode),
        row("GpUiManager.OnFlyingCarMode", GpUiManager::OnFlyingCarMode),
        row("GpUiManager.OnGroundCarMode", GpUiManager::OnGroundCarMode),
        row("GpUiManager.OnBoost", GpUiManager::OnBoost),
        row("GpUiManager.OnBoostDeactive", GpUiManager::OnBoostDeactive),
        row("PickUpHandler.OnPickingPosition", PickUpHandler::OnPickingPosition),
        row("AccidentHandler.ShowLevelObjective", AccidentHandler::ShowLevelObjective),
        row("PersonHitHandler.ShowLevelObjective", PersonHitHandler::ShowLevelObjective),
        row("AmbulanceHandler.ShowLevelObjective", AmbulanceHandler::ShowLevelObjective),
        row("FinalSpotHandler.LevelCompleteHandler", FinalSpotHandler::LevelCompleteHandler),
        row("level_complete.LevelCompleteHandler", level_complete::LevelCompleteHandler),
        row("capture_picture.LevelCompleteHandler", capture_picture::LevelCompleteHandler),
        row("Spy_Office_Level.LevelCompleteHandler", Spy_Office_Level::LevelCompleteHandler),
        row("Plant_Bomb.LevelCompleteHandler", Plant_Bomb::LevelCompleteHandler),
        row("DropPerson.OnDropingPosition", DropPerson::OnDropingPosition),
        row("TutorialHandler.DisableJoyStick", TutorialHandler::DisableJoyStick),
        row("TutorialHandler.LevelCompleteHandler", TutorialHandler::LevelCompleteHandler),
        row("HeroControllerExtension.NormalizedHealthLeft", HeroControllerExtension::NormalizedHealthLeft),
        row("HeroControllerExtension.HasPickedUpPerson", HeroControllerExtension::HasPickedUpPerson),
        row("HeroControllerExtension.OnLandingEffect", HeroControllerExtension::OnLandingEffect),
        row("EnemyAttack.ConsumePlayerHealth", kits::EnemyAttack::ConsumePlayerHealth),
        row("HeroCtrl.RobotFlyingStopped", kits::HeroCtrl::RobotFlyingStopped),
        row("LauncherMechanics_Handler.SetRocketButton", LauncherMechanics_Handler::SetRocketButton),
        row("MiniGun_FireScript_Handler.GunBulletsFired", MiniGun_FireScript_Handler::GunBulletsFired),
        row("MiniGun_FireScript_Handler.SetYAxis", MiniGun_FireScript_Handler::SetYAxis),
        row("HomingMissile_Launcher.RocketFired", HomingMissile_Launcher::RocketFired),
        row("EnemyDamage.EnemyKilled", kits::EnemyDamage::EnemyKilled),
    };
    return rows;
}
// Results come in the order of the rows, so index i here and in subscriptions() mean the same
// event.
std::vector<Snapshot> snapshotAll() {
    std::vector<Snapshot> out;
    for (const Subscription& s : subscriptions()) out.push_back(s.snapshot());
    return out;
}

// A level's worth of scene built in code: the HUD with its dialogs and enemy text, a level
// handler, the robot and the objects the manager switches. The manager starts inactive so a
// test can change its fields (or the level) before it wakes.
class GamePlay : public ::testing::Test {
protected:
    // Clears the shared state first, then builds the scene from the HUD outwards. Objects whose
    // components need their fields at wake-up are kept inactive until those are filled in.
    GamePlay() {
        Time::reset();
        Journal::clear();
        GameConstants::resetForTests();
        // The process id keeps test processes that run at the same time out of each other's store;
        // the removal below clears what an earlier run with the same id may have left.
        dir = fs::temp_directory_path() / ("iw-gameplay-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        KeyValueStore::open(dir);
        // Notes the name of each scene asked for and builds nothing, so a reload can be checked
        // without the real level.
        engine.setSceneBuilder([this](Scene&, const std::string& name) { loads.push_back(name); });
        scene = &engine.loadSceneNow("gameplay");
        // Drops the fixture's own load, so that the list holds only what a test causes.
        loads.clear();
        scene->createObject("SoundManager")->addComponent<SoundManager>();

        GameObject* hudObject = scene->createObject("HUD");
        // Inactive while its dialogs and text are being attached, so that the HUD does not wake
        // with empty references.
        hudObject->setActive(false);
        hud = hudObject->addComponent<GpUiManager>();
        objectiveDialog = child("ObjectiveDialog", hudObject, false);
        objectiveDialog->addComponent<ObjectiveDialogueHandler>();
        pauseDialog = child("PauseDialog", hudObject, false);
        pauseDialog->addComponent<PauseHandler>();
        loading = child("Loading", hudObject, false);
        enemyText = child("Enemies", hudObject)->addComponent<ui::Text>();
        // A text that is no tally, so a test can tell whether the HUD has written to it yet.
        enemyText->text = "-";
        hud->objectiveDialogue = objectiveDialog;
        hud->pauseDialogue = pauseDialog;
        hud->dummyLoading = loading;
        hud->criminalCount = enemyText;
        hudObject->setActive(true);

        GameObject* levels = scene->createObject("LevelHandler");
        // The level handler stays asleep for the whole test. Its fields can still be read and its
        // static events raised, but it sets up no level of its own.
        levels->setActive(false);
        levelHandler = levels->addComponent<LevelHandler>();

        robot = scene->createObject("Robot");
        point = scene->createObject("StartPoint");

        managerObject = scene->createObject("GamePlayManager");
        managerObject->setActive(false);
        manager = managerObject->addComponent<GamePlayManager>();
        manager->gpUiManager = hud;
        manager->levelHandler = levelHandler;
        manager->myPlayer = robot;
        // Pairs the address of each field with an object name, and the tests find the objects
        // again by these names. DummyEnv and Dummyenv are two separate objects for two separate
        // fields, differing only in case.
        for (auto [field, name] : std::initializer_list<std::pair<Ref<GameObject>*, const char*>>{
                 {&manager->playerCam, "PlayerCam"}, {&manager->fire, "Fire"}, {&manager->rocket, "Rocket"},
                 {&manager->jetGun1, "JetGun1"}, {&manager->jetGun2, "JetGun2"}, {&manager->jetGun3, "JetGun3"},
                 {&manager->flyingConversionButtons, "FlyingButtons"},
                 {&manager->robocarConversionButtons, "RobocarButtons"}, {&manager->map, "Map"},
                 {&manager->dummyEnv, "DummyEnv"}, {&manager->dummyenv, "Dummyenv"}, {&manager->jet, "Jet"},
                 {&manager->jetParent, "JetParent"}, {&manager->jetcam, "JetCam"},
                 {&manager->convertedBike, "ConvertedBike"}, {&manager->transferRobo, "TransferRobo"}})
            *field = scene->createObject(name);
        // These four begin switched off, so that finding them on later proves the manager did it;
        // the others begin on, to show what it switches off.
        manager->playerCam->setActive(false);
        manager->flyingConversionButtons->setActive(false);
        manager->robocarConversionButtons->setActive(false);
        manager->map->setActive(false);
    }
    // Deactivating the manager takes its handlers off the static events, which live on after the
    // scene; otherwise they would point to a dead manager in the next test. A test in which the
    // manager is destroyed has to set managerObject to null first.
    ~GamePlay() override {
        if (managerObject) managerObject->setActive(false);
        Time::setTimeScale(1.0f);
        GameConstants::resetForTests();
        fs::remove_all(dir);
    }

    GameObject* child(const char* name, GameObject* parent, bool active = true) {
        GameObject* o = scene->createObject(name, parent);
        o->setActive(active);
        return o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60);
    }
    // The added half rounds to the nearest frame, so a product such as 143.999 gives 144 and not
    // 143.
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    // Counts how often a cue was journalled since the fixture cleared the journal, so a test can
    // prove that a sound was asked for exactly once.
    int cues(const std::string& name) const {
        int n = 0;
        for (auto& e : Journal::channel("sound"))
            if (e["cue"] == name) ++n;
        return n;
    }
    // Looks among inactive objects too, which is needed because most checks are about objects
    // being off.
    GameObject* named(const char* name) const { return scene->find(name, true); }

    fs::path dir;
    Engine engine;
    Scene* scene = nullptr;
    // Names of the scenes asked for since the fixture was built, in order.
    std::vector<std::string> loads;
    GpUiManager* hud = nullptr;
    GameObject* objectiveDialog = nullptr;
    GameObject* pauseDialog = nullptr;
    GameObject* loading = nullptr;
    ui::Text* enemyText = nullptr;
    LevelHandler* levelHandler = nullptr;
    GameObject* robot = nullptr;
    GameObject* point = nullptr;
    // Null once the manager has been destroyed; the destructor relies on this.
    GameObject* managerObject = nullptr;
    GamePlayManager* manager = nullptr;
};

// Goes through both ways of switching off: the first round deactivates the object, the second
// disables the component. The second round also shows that waking again adds one handler and not
// two.
TEST_F(GamePlay, EnablingThenDisablingLeavesEveryHandlerListAsItWas) {
    const std::vector<Snapshot> before = snapshotAll();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        managerObject->setActive(true);
        for (size_t i = 0; i < subscriptions().size(); ++i) {
            const Snapshot now = subscriptions()[i].snapshot();
            // An assertion that stops the test, because the next line reads the last element and
            // an empty list has none.
            ASSERT_EQ(now.size(), before[i].size() + 1) << subscriptions()[i].name;
            // A new handler goes to the end of the list, so the manager's has to be the last one.
            EXPECT_EQ(now.back().first, manager) << subscriptions()[i].name;
        }
        if (round == 0) managerObject->setActive(false);
        else manager->setEnabled(false);
        // Compares whole lists and not just lengths, so the handlers of others must also be the
        // same and in the same order.
        EXPECT_EQ(snapshotAll(), before);
        // After the first round this changes nothing, as the object is inactive; after the second
        // it puts the handlers back, and the destructor takes them off.
        manager->setEnabled(true);
    }
}

TEST_F(GamePlay, LevelAnnouncementsReachTheRobotAndTheHud) {
    managerObject->setActive(true);
    frames(1);

    // The second type replaces the first in the manager, and after both the HUD has its shooting
    // and dual flags set.
    LevelHandler::SetLevelType.raise(1);
    LevelHandler::SetLevelType.raise(3);
    EXPECT_EQ(manager->currentLevelType, 3) << "the last code wins";
    EXPECT_TRUE(hud->isShootingLevel);
    EXPECT_TRUE(hud->isDualLevel);

    // The robot takes over the point's heading as well as its place: a turn of 90 degrees about y
    // takes forward from +z to +x.
    point->transform().setPosition({12, 0, -40});
    point->transform().setEulerAngles({0, 90, 0});
    LevelHandler::SetStartPosition.raise(point);
    EXPECT_NEAR(glm::distance(robot->transform().position(), glm::vec3(12, 0, -40)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(robot->transform().forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-4f)
        << "turned to face east like the point";

    GameObject* pickUp = scene->createObject("PickUp");
    LevelHandler::SetPickUpPosition.raise(pickUp);
    EXPECT_EQ(manager->pickingUpPosition.get(), pickUp);

    // The manager stores the number at once, but the HUD writes the text in its own update, hence
    // the check before and after one frame.
    LevelHandler::SetEnemiesToKill.raise(6);
    EXPECT_EQ(manager->totalEnemiesToKill, 6);
    EXPECT_EQ(enemyText->text, "-") << "the bar follows on the next frame";
    frames(1);
    EXPECT_EQ(enemyText->text, "0/6");

    LevelHandler::SetLevelObjectiveText.raise("Stop the 6 robbers.");
    EXPECT_TRUE(objectiveDialog->activeSelf());
    EXPECT_EQ(objectiveDialog->getComponent<ObjectiveDialogueHandler>()->objectiveText, "Stop the 6 robbers.");
}

// Both dialogs close by raising an event with themselves as the argument; the dialog has to be
// hidden and the pause lifted in the same call, without waiting for a frame.
TEST_F(GamePlay, ClosingADialogHandsItToTheHudWhichRunsTheBars) {
    managerObject->setActive(true);
    struct Case {
        const char* name;
        GameObject* dialog;
        std::function<void(GameObject*)> close;
    };
    for (const Case& c : {Case{"objective OK", objectiveDialog, [](GameObject* d) { ObjectiveDialogueHandler::ShowControls.raise(d); }},
                          Case{"pause resume", pauseDialog, [](GameObject* d) { PauseHandler::ShowGameControls.raise(d); }}}) {
        SCOPED_TRACE(c.name);
        // The paused state is set by hand, so a false value afterwards can come only from the
        // closing.
        hud->isGamePaused = true;
        c.dialog->setActive(true);
        c.close(c.dialog);
        EXPECT_FALSE(c.dialog->activeSelf());
        EXPECT_FALSE(hud->isGamePaused);
    }
}

// The manager is called directly and has to fetch the text from the level handler itself, since
// nobody passes it one.
TEST_F(GamePlay, AMissionAskingForTheObjectiveReopensTheDialogWithTheLevelsText) {
    levelHandler->objectiveText = "Carry the patient to the hospital.";
    managerObject->setActive(true);
    manager->ShowLevelObjective();
    EXPECT_TRUE(objectiveDialog->activeSelf());
    EXPECT_EQ(objectiveDialog->getComponent<ObjectiveDialogueHandler>()->objectiveText, levelHandler->objectiveText);
}

// One way of leaving the level. The name also becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct Reload {
    const char* name;
    std::function<void(GamePlayManager&)> press;
};
class GamePlayReload : public GamePlay, public ::testing::WithParamInterface<Reload> {};

// The loading picture comes up during the event itself, while the load waits for the end of the
// frame, so there is something on screen when the scene goes.
TEST_P(GamePlayReload, ShowsLoadingThenReloadsGamePlay) {
    managerObject->setActive(true);
    frames(1);
    GetParam().press(*manager);
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_TRUE(loads.empty()) << "the scene changes at the end of the frame";
    frames(1);
    // Compares the whole list, so a second load of the same scene would fail as well.
    EXPECT_EQ(loads, (std::vector<std::string>{"GamePlay"}));
    managerObject = nullptr; // went with the old scene
    // The scene builder creates nothing, so no new manager or HUD subscribes after the load; any
    // handler still listed would belong to the old scene.
    for (const Subscription& row : subscriptions()) EXPECT_TRUE(row.snapshot().empty()) << row.name;
}

// Covers the three events behind these buttons. None of the cases needs the manager passed to it,
// since the events are static.
INSTANTIATE_TEST_SUITE_P(NextRestartHome, GamePlayReload,
                         ::testing::Values(Reload{"PauseRestartOrHome", [](GamePlayManager&) { PauseHandler::OnRestartPressed.raise(); }},
                                           Reload{"LevelEndNext", [](GamePlayManager&) { LevelEndHandler::OnNextPressed.raise(); }},
                                           Reload{"LevelEndRestartOrHome", [](GamePlayManager&) { LevelEndHandler::OnRestartPressed.raise(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Level 3 is also the highest one unlocked, so finishing it opens level 4. The 40 coins become
// 190, a reward of 150.
TEST_F(GamePlay, LevelCompletePaysOnceAndASecondRequestChangesNothing) {
    GameConstants::currentLevel = 3;
    KeyValueStore::global().setInt("coins", 40);
    KeyValueStore::global().setInt("LevelsUnlocked", 3);
    hud->gameObject().setActive(false); // the HUD reads the level when it comes up
    hud->gameObject().setActive(true);
    managerObject->setActive(true);
    frames(1);
    // The call is due after 2.5 seconds. At 2.4 nothing may have been paid, and at 2.6 everything
    // has to be in the store.
    manager->invoke("LevelCompleteHandler", 2.5f); // as after the last enemy of a shooting level
    seconds(2.4);
    EXPECT_EQ(KeyValueStore::global().getInt("coins", 0), 40);
    seconds(0.2);
    EXPECT_EQ(KeyValueStore::global().getInt("coins", 0), 190);
    EXPECT_EQ(KeyValueStore::global().getInt("LevelsUnlocked", 0), 4);
    EXPECT_TRUE(GameConstants::levelComplete);

    // A level's end can be asked for more than once; the second call may not pay, unlock or play
    // the sound again.
    manager->LevelCompleteHandler();
    EXPECT_EQ(KeyValueStore::global().getInt("coins", 0), 190);
    EXPECT_EQ(KeyValueStore::global().getInt("LevelsUnlocked", 0), 4);
    EXPECT_EQ(cues("PlayLevelCompleteSound"), 1);
}

// Takes both ways in, the direct call and the tutorial's event. The store begins empty, so 0 coins
// means nothing was written.
TEST_F(GamePlay, TheTutorialsEndChangesNothing) {
    managerObject->setActive(true);
    manager->TutuorialEnd();
    TutorialHandler::LevelCompleteHandler.raise();
    EXPECT_FALSE(GameConstants::levelComplete);
    EXPECT_EQ(KeyValueStore::global().getInt("coins", 0), 0);
}

// Tells two moments apart: what happens as soon as the object is activated, and what waits for
// start in the first frame. The two clip players sit on children named "Anim", from which the
// manager has to fill its own animation fields.
TEST_F(GamePlay, CreationAndStartPrepareTheLevel) {
    GameObject* bikeAnim = child("Anim", manager->convertedBike.get());
    auto* flyClips = bikeAnim->addComponent<ClipPlayer>();
    auto* roboClips = child("Anim", manager->transferRobo.get())->addComponent<ClipPlayer>();
    managerObject->setActive(true);
    EXPECT_FALSE(named("DummyEnv")->activeSelf()) << "at creation";
    EXPECT_TRUE(named("Dummyenv")->activeSelf()) << "not before start";
    EXPECT_FALSE(named("Map")->activeSelf());
    frames(1);
    EXPECT_FALSE(named("Dummyenv")->activeSelf());
    EXPECT_TRUE(named("Map")->activeSelf());
    EXPECT_EQ(manager->convertedFlyingbikeAnim.get(), flyClips);
    EXPECT_EQ(manager->convertedRoboBikeAnim.get(), roboClips);
    EXPECT_EQ(cues("SetGp"), 1) << "the gameplay music resumes";
}

// The tally and the weapon buttons say what the level has: no "0/0" where there is nothing to
// kill, no FIRE for a robot without guns.
TEST_F(GamePlay, TallyAndWeaponButtonsShowOnlyWhereTheLevelHasThem) {
    GameObject* tally = child("Tally", &hud->gameObject());
    GameObject* fireButton = child("FireButton", &hud->gameObject());
    hud->enemyTally = tally;
    hud->weaponControls.push_back(fireButton);
    managerObject->setActive(true);
    frames(1);
    EXPECT_FALSE(tally->activeSelf());
    EXPECT_FALSE(fireButton->activeSelf()) << "unarmed until the level hands out the weapons";
    // By now the text has been written as "0/0", so the tally has to be hidden by switching its
    // object off; an empty text would not be enough.
    seconds(10.2);
    EXPECT_EQ(enemyText->text, "0/0");
    EXPECT_FALSE(tally->activeSelf()) << "a level without a count has no tally";
    GamePlayManager::EnemyDied(); // a kill where nothing was counted (the jet level's planes)
    frames(1);
    EXPECT_FALSE(tally->activeSelf());

    // The kill above was counted, so without this reset the tally would read "1/5".
    manager->enemiesKilledSoFar = 0;
    LevelHandler::ShowWeaponary.raise();
    LevelHandler::SetEnemiesToKill.raise(5);
    frames(1);
    EXPECT_TRUE(fireButton->activeSelf());
    EXPECT_TRUE(tally->activeSelf());
    EXPECT_EQ(enemyText->text, "0/5");
}

// The flight set is the flying bike's: its boost and altitude buttons steer nothing for the
// pigeon or the jet, and only the jet has a health of its own for the bar.
struct FlightStart {
    // The level to start in; it has to be set before the manager wakes.
    int level;
    bool healthBar;
};
class GamePlayFlightStart : public GamePlay, public ::testing::WithParamInterface<FlightStart> {};

// The three buttons stay hidden in all of these levels, and only the health bar differs: on in
// level 6, off in 2 and 4.
TEST_P(GamePlayFlightStart, ShowsOnlyTheControlsItsBodyUses) {
    GameConstants::currentLevel = GetParam().level;
    std::vector<GameObject*> bikeOnly;
    // The buttons begin active, so finding them off means that the start of the level hid them.
    for (const char* name : {"Boost", "Up", "Down"}) {
        bikeOnly.push_back(child(name, &hud->gameObject()));
        hud->flyingBikeControls.push_back(bikeOnly.back());
    }
    GameObject* bar = child("FlightHealth", &hud->gameObject());
    hud->flightHealthBar = bar;
    managerObject->setActive(true);
    frames(1);
    for (GameObject* o : bikeOnly) EXPECT_FALSE(o->activeSelf()) << o->name();
    EXPECT_EQ(bar->activeSelf(), GetParam().healthBar);
}

INSTANTIATE_TEST_SUITE_P(Levels, GamePlayFlightStart,
                         ::testing::Values(FlightStart{2, false}, FlightStart{4, false}, FlightStart{6, true}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST_F(GamePlay, TheInstanceIsTheLiveManager) {
    // Empties the shared handle first, so that only the activation below can have filled it.
    GamePlayManager::instance.reset();
    managerObject->setActive(true);
    EXPECT_EQ(GamePlayManager::instance.get(), manager);

    GameObject* second = scene->createObject("Second");
    // The object is active, so this second manager wakes at once, while the first is still alive
    // and has to keep its place.
    auto* other = second->addComponent<GamePlayManager>();
    EXPECT_EQ(GamePlayManager::instance.get(), manager) << "a live manager is not replaced";

    // Destruction is complete only after the next frame. The handle then expires and does not pass
    // to the second manager, though that one is still alive; only a manager that wakes later takes
    // it.
    scene->destroy(managerObject);
    managerObject = nullptr;
    frames(1);
    EXPECT_TRUE(GamePlayManager::instance.expired());
    GameObject* third = scene->createObject("Third");
    auto* next = third->addComponent<GamePlayManager>();
    EXPECT_EQ(GamePlayManager::instance.get(), next) << "the one of the next load takes over";
    EXPECT_NE(next, other);
    // The fixture's destructor knows only the first manager, so these two are switched off here to
    // take their handlers off the static events.
    second->setActive(false);
    third->setActive(false);
}

// One level with the controls expected at its start. Apart from the two times, the flags tell
// which objects have to be active at the end.
struct StartControls {
    const char* name;
    int level;
    double at; // seconds after start when the controls are in place
    bool playerCam, guns, flyingButtons, robocarButtons;
    double bikeAt = -1; // the bike levels' bike arrives then (-1: no bike)
};
class GamePlayStartControls : public GamePlay, public ::testing::WithParamInterface<StartControls> {};

TEST_P(GamePlayStartControls, EachLevelGroupGetsItsStartingControls) {
    const StartControls& c = GetParam();
    GameConstants::currentLevel = c.level;
    GameObject* bike = scene->createObject("Bike");
    // Present from the start only for a bikeAt of 0. For -1 it exists but stays inactive, which is
    // how a level without a bike looks to the manager.
    bike->setActive(c.bikeAt == 0);
    manager->groundBike = bike;
    managerObject->setActive(true);
    // The bike comes late: until then the take-off buttons have to stay hidden, however long that
    // takes. The time in c.at is then counted from the bike's arrival.
    if (c.bikeAt > 0) {
        seconds(c.bikeAt);
        EXPECT_FALSE(named("FlyingButtons")->activeSelf()) << "no bike to take off yet";
        bike->setActive(true);
    }
    // Looks 0.2 seconds early and again at the full time. For 12.1 that means not yet at 11.9 and
    // in place at 12.1, which pins the change to within 0.2 seconds. Shorter times get a single
    // frame.
    if (c.at > 1) {
        seconds(c.at - 0.2);
        EXPECT_FALSE(named("FlyingButtons")->activeSelf()) << "not yet";
        EXPECT_FALSE(named("RobocarButtons")->activeSelf()) << "not yet";
        seconds(0.2);
    } else {
        frames(1);
    }
    EXPECT_EQ(named("PlayerCam")->activeSelf(), c.playerCam);
    for (const char* gun : {"Fire", "Rocket", "JetGun1", "JetGun2", "JetGun3"})
        EXPECT_EQ(named(gun)->activeSelf(), c.guns) << gun;
    EXPECT_EQ(named("FlyingButtons")->activeSelf(), c.flyingButtons);
    EXPECT_EQ(named("RobocarButtons")->activeSelf(), c.robocarButtons);
}

// In the petrol pump's row the level runs for 11 seconds without a bike, which then appears, and
// one frame later the take-off buttons have to be there: the 2 seconds were long over and only the
// bike was missing.
INSTANTIATE_TEST_SUITE_P(
    Levels, GamePlayStartControls,
    ::testing::Values(StartControls{"UnarmedFlightStart", 4, 0, false, false, false, false},
                      StartControls{"ArmedJetKeepsItsGuns", 6, 0, false, true, false, false},
                      StartControls{"BikeLevelAfter12s", 11, 12.1, false, true, true, false, 0},
                      // The take-off waits for a bike to take off: 2 s, or the bike's arrival.
                      StartControls{"PetrolPumpAfter2sOnceTheBikeIsThere", 12, 0.1, false, true, true, false, 11},
                      StartControls{"OnFootConversionAfter12s", 0, 12.1, true, true, false, true},
                      StartControls{"NoBikeButtonWhereTheLevelHasNoBike", 18, 12.1, true, true, false, false},
                      // Still on foot in a level that turns into the bike with its own buttons.
                      StartControls{"OwnBikeButtonsLevelOnFootAfter12s", 14, 12.1, false, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamePlay, TheChosenRobotsTexturesGoOnTheBikeAndTheBody) {
    // A texture of one pixel is enough, since the checks go by its name.
    auto tex = [](const char* name) {
        auto t = std::make_shared<Texture>(1, 1);
        t->name = name;
        return t;
    };
    manager->bikeTexture = {tex("bike0"), tex("bike1"), tex("bike2")};
    manager->robotBodyTexture = {tex("body0"), tex("body1"), tex("body2")};
    manager->bikeMat = std::make_shared<Material>();
    manager->robotBody = std::make_shared<Material>();
    // The number is used as an index counted from 0, so 2 picks the third texture of each list. No
    // frame is run before the checks, so the textures have to be set on activation.
    GameConstants::currentRobot = 2;
    managerObject->setActive(true);
    EXPECT_EQ(manager->bikeMat->mainTexture->name, "bike2");
    EXPECT_EQ(manager->robotBody->mainTexture->name, "body2");

    manager->bikeTexture.resize(1); // a list short of the chosen robot leaves the material alone
    GameConstants::currentRobot = 1;
    // The two lists are judged separately: index 1 is past the end of the shortened bike list, so
    // that material keeps "bike2", while the body list still has an entry and changes to "body1".
    manager->SetTexture();
    EXPECT_EQ(manager->bikeMat->mainTexture->name, "bike2");
    EXPECT_EQ(manager->robotBody->mainTexture->name, "body1");
}

// The camera's parent is chosen anew in each frame from the flag: the jet itself while steering
// down, the jet's parent otherwise. Setting the flag back has to undo the change, so the camera
// does not stay on the jet.
TEST_F(GamePlay, TheFlyingBikesCameraRidesWithTheBikeWhileSteeredUpOrDown) {
    managerObject->setActive(true);
    Transform& cam = manager->jetcam->transform();
    frames(1);
    EXPECT_EQ(cam.parent(), &manager->jetParent->transform());
    manager->downCheck = true;
    frames(1);
    EXPECT_EQ(cam.parent(), &manager->jet->transform());
    manager->downCheck = false;
    frames(1);
    EXPECT_EQ(cam.parent(), &manager->jetParent->transform());
}

} // namespace
} // namespace iw::game

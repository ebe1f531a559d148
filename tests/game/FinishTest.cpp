/*
 * Checks two things around the end of a level: that enemies hold fire while the HUD is not
 * running, and that the shipped game scene is wired as the handlers expect. The first part starts
 * a small level and moves the HUD between paused and running, with frames in between so that the
 * manager can pass the change on to the enemies. The second part loads the scene file and, without
 * running a frame, compares object references, button calls and the effect of lifting a person.
 */
#include "game/core/GameConstants.h"
#include "game/gameplay/GameManagerBike.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/levels/PersonSwitchingHandler.h"
#include "game/ui/GpUiManager.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Control.h"
#include "engine/ui/Image.h"
#include "engine/physics/CapsuleCollider.h"
#include "kits/enemy/EnemyAI.h"
#include "kits/enemy/EnemyAttack.h"
#include "kits/enemy/EnemyDamage.h"
#include "kits/locomotion/HeroCtrl.h"
#include "kits/motorbike/BikeFollowCamera.h"
#include "tests/game/RobotLevel.h"

#include <gtest/gtest.h>
#include <string>

namespace iw::game {
namespace {

// Enemies follow the HUD: while it is not running (objective dialog, pause, the level's end)
// they hold fire, and a manager that goes away leaves no hold behind for the next scene.
class EnemyHold : public RobotLevel {
protected:
    GameObject* robber(glm::vec3 at) {
        GameObject* e = scene->createObject("Robber");
        // Kept inactive while the parts are added, so they wake together with the collider height
        // and health already set.
        e->setActive(false);
        e->transform().setPosition(at);
        e->addComponent<CapsuleCollider>()->height = 1.8f;
        e->addComponent<kits::EnemyDamage>()->health = 100.0f;
        e->addComponent<kits::EnemyAttack>();
        e->addComponent<kits::EnemyAI>();
        e->setActive(true);
        return e;
    }
};

TEST_F(EnemyHold, ARobberInRangeWaitsForTheObjectiveToBeClosed) {
    // Set before startLevel(), so there is no moment at the start in which the robber could fire.
    hud->isGamePaused = true;
    GameObject* robot = scene->createObject("Robot");
    robot->setTag("Player");
    auto* body = robot->addComponent<CapsuleCollider>();
    body->height = 4.6f;
    // The centre is half the height of 4.6, so the capsule stands on the robot's origin and
    // reaches up to 4.6.
    body->center = {0.0f, 2.3f, 0.0f};
    startLevel(robot);
    GameObject* e = robber({0, 0.9f, 20});
    seconds(6);
    EXPECT_EQ(cues("PlayEnemyFireSound"), 0);
    EXPECT_NE(e->getComponent<kits::EnemyAI>()->state(), kits::EnemyAI::State::shoot);

    // Stands for the objective dialog's OK; no dialog is involved here, so null is passed.
    manager->ShowControls(nullptr);
    seconds(4);
    // The shots now show that the robber was able to hit on the player all along, so the silence
    // before came from the hold and not from range or setup.
    EXPECT_GT(cues("PlayEnemyFireSound"), 0);
}

TEST_F(EnemyHold, EnemiesHoldFireWhileTheHudIsNotRunning) {
    hud->isGamePaused = true; // the objective dialog is up
    startLevel(scene->createObject("Robot"));
    // The hold is one class-wide state for all enemies, so it can be checked without placing any.
    EXPECT_TRUE(kits::EnemyAI::allHoldFire());

    manager->ShowControls(nullptr); // its OK
    frames(1);
    EXPECT_FALSE(kits::EnemyAI::allHoldFire());

    hud->HideControls();
    frames(1);
    EXPECT_TRUE(kits::EnemyAI::allHoldFire()) << "paused";
    hud->SetGamePaused(false);
    frames(1);
    EXPECT_FALSE(kits::EnemyAI::allHoldFire());

    // The hold is put back on first; otherwise the release below would have nothing to release.
    hud->SetGamePaused(true);
    frames(1);
    managerObject->setActive(false);
    // No frame runs after the manager is switched off, so it has to lift the hold as part of being
    // deactivated.
    EXPECT_FALSE(kits::EnemyAI::allHoldFire());
}

// The game scene as shipped, loaded but not started.
class GameScene : public GameTest {
protected:
    GameScene() {
        // The asset root must be set before loadFile(), which is given a path relative to it.
        Assets::setRoot(IRONWING_ASSET_DIR);
        scene = &engine.loadSceneNow("finish");
        SceneLoader::loadFile(*scene, "scenes/GamePlay.json");
    }

    GameObject* at(const std::string& path) const {
        GameObject* o = scene->find(path, true);
        // EXPECT is used because ASSERT cannot return from a function with a result. A missing
        // object is reported here and null is handed back, so callers still have to check before
        // using it.
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // True if one of the button's click calls goes to the target object with the given
    // "Component.method" name. A missing button or one without a Control gives false.
    bool calls(const std::string& buttonPath, const std::string& targetPath, const std::string& op) const {
        GameObject* b = at(buttonPath);
        Control* c = b ? b->getComponent<Control>() : nullptr;
        if (!c) return false;
        for (const Binding::Call& call : c->onClick.calls)
            if (call.target.get() == at(targetPath) && call.component + "." + call.method == op) return true;
        return false;
    }

};

// The flight levels' health bar: a bar of the flight controls that each survived hit shortens.
TEST_F(GameScene, TheFlightHealthBarIsABarOfTheFlightControls) {
    auto* manager = at("/GamePlayManager")->getComponent<GamePlayManager>();
    ASSERT_NE(manager, nullptr);
    ui::Image* bar = manager->healthBarFiller.get();
    ASSERT_NE(bar, nullptr);
    // The bar has to hang under the flight controls, so that it is shown and hidden together with
    // them.
    EXPECT_TRUE(bar->transform().isChildOf(at("/HUD/JetControls")->transform()));
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f);
}

TEST_F(GameScene, LevelsTenAndFourteenTurnIntoTheBikeWithTheirOwnButtons) {
    for (int level : {10, 14}) {
        SCOPED_TRACE(level);
        const std::string mission = "/LevelHandler/Level" + std::to_string(level) + "/Mission";
        GameObject* holder = at(mission + "/BikeSwitch");
        ASSERT_NE(holder, nullptr);
        auto* bike = holder->getComponent<GameManagerBike>();
        ASSERT_NE(bike, nullptr);
        ASSERT_EQ(bike->vehicle.size(), 1u);
        EXPECT_EQ(bike->vehicle[0].get(), at("/Bike"));
        EXPECT_EQ(bike->Robot.get(), at("/Robot"));
        EXPECT_EQ(bike->RobotCam.get(), at("/MainCamera"));
        EXPECT_EQ(bike->BikeCanvas.get(), at("/HUD/RccControls"));
        EXPECT_EQ(bike->bikeCameraObject.get(), at("/BikeCam"));
        ASSERT_TRUE(bike->bikeCam);
        // The camera is referenced twice, as an object and as its follow component; both must lead
        // to the same object, or switching one would not affect the other.
        EXPECT_EQ(&bike->bikeCam->gameObject(), at("/BikeCam"));

        // The transformation body goes where the robot goes and plays both clips.
        GameObject* body = bike->TransformerRobo.get();
        ASSERT_NE(body, nullptr);
        // A child of the robot moves with it, so the body needs no placing when the change begins.
        EXPECT_EQ(body->transform().parent(), &at("/Robot")->transform());
        EXPECT_FALSE(body->activeSelf());
        auto* clips = body->getComponent<ClipPlayer>();
        ASSERT_NE(clips, nullptr);
        EXPECT_GT(clips->defaultClipLength(), 0.0f);
        // Child 0 stays the robot's own body, which the switch hides.
        EXPECT_EQ(at("/Robot")->transform().getChild(0).gameObject().name(), "Model");

        // The level starts on foot: the button that turns the robot into the bike is offered and
        // the one for the way back is hidden.
        EXPECT_TRUE(bike->BikeButton->activeSelf());
        EXPECT_FALSE(bike->RobotButton->activeSelf());
        // Each button makes two calls, one for the switch itself and one for the robot's controls
        // on the HUD. Losing either would leave the controls out of step with what the player is
        // driving.
        EXPECT_TRUE(calls(mission + "/RideButtons/BikeButton", mission + "/BikeSwitch", "GameManagerBike.RobotToBikeFun"));
        EXPECT_TRUE(calls(mission + "/RideButtons/RobotButton", mission + "/BikeSwitch", "GameManagerBike.BikeToRobotFun"));
        EXPECT_TRUE(calls(mission + "/RideButtons/BikeButton", "/HUD", "GpUiManager.RobotControlsHide"));
        EXPECT_TRUE(calls(mission + "/RideButtons/RobotButton", "/HUD", "GpUiManager.RobotControlsActive"));
    }
}

// Lifting the person in a two-person level takes both off the ground and puts the second on
// the robot's back; in any other level the lift leaves those people alone.
TEST_F(GameScene, TheLiftTakesBothPeopleInTheirOwnLevelOnly) {
    auto lying = [&](int level) {
        const std::string m = "/LevelHandler/Level" + std::to_string(level) + "/Mission";
        return std::pair{at(m + "/PickUpSpot/Person"), at(m + "/LyingPerson2")};
    };
    GameObject* carried = at("/Robot/PersonInHand");
    auto* hero = at("/Robot")->getComponent<kits::HeroCtrl>();
    ASSERT_NE(hero, nullptr);
    // Levels 14 to 16 have two people to lift; 1 and 11 stand for the other levels.
    for (int level : {1, 11, 14, 15, 16}) {
        SCOPED_TRACE(level);
        // Everyone is put back on the ground in each pass, because the lift of the pass before has
        // switched one pair off.
        for (int other : {14, 15, 16}) {
            auto [first, second] = lying(other);
            ASSERT_TRUE(first && second);
            first->setActive(true);
            second->setActive(true);
        }
        carried->setActive(false);
        GameConstants::currentLevel = level;

        hero->PersonHeld();

        // Holds for the levels in this list, where those from 14 up are the ones with two people.
        const bool pair = level >= 14;
        EXPECT_EQ(carried->activeSelf(), pair);
        for (int other : {14, 15, 16}) {
            auto [first, second] = lying(other);
            // Only the pair of the current level disappears: at level 15 the people of 14 and 16
            // stay, and at levels 1 and 11 all six do.
            EXPECT_EQ(first->activeSelf(), other != level) << other;
            EXPECT_EQ(second->activeSelf(), other != level) << other;
        }
    }
}

} // namespace
} // namespace iw::game

/*
 * Checks that the hero prefab takes its model from GameConstants::currentRobot and that its
 * animation clips fit the model's joints. The selection is written before the prefab is
 * instantiated, or while the robot is inactive, because it is picked up when the robot appears.
 * Model and joints are then looked up by transform path, so the tests depend on the prefab's
 * hierarchy names.
 */
#include "tests/game/RobotLevel.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/model/ModelInstance.h"
#include "game/gameplay/ChosenRobotModel.h"
#include "kits/locomotion/HeroCamera.h"
#include "kits/locomotion/HeroCtrl.h"

namespace iw::game {
namespace {

class ChosenRobot : public RobotLevel {
protected:
    ChosenRobot() { Assets::setRoot(IRONWING_ASSET_DIR); }
};

// The robot bought and selected is the one that plays, and every clip the animator names
// moves that robot's joints.
TEST_F(ChosenRobot, TheLevelRobotIsTheOneChosenAndItsClipsMoveItsJoints) {
    // The order matters: the index into this list is the value given to currentRobot.
    const char* models[] = {"models/robot_ironwing.glb", "models/robot_hawk.glb", "models/robot_titan.glb"};
    for (int chosen = 0; chosen < 3; ++chosen) {
        SCOPED_TRACE(chosen);
        GameConstants::currentRobot = chosen;
        GameObject* robot = SceneLoader::instantiatePrefab(*scene, "prefabs/hero_robot.json");
        auto* model = robot->transform().find("Model")->gameObject().getComponent<ModelInstance>();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->built(), models[chosen]);
        ASSERT_NE(robot->transform().find("Model/Rig/Root/Pelvis/Chest/WingL"), nullptr);
        auto* player = robot->getComponent<ClipPlayer>();
        for (const char* clip : {"idle", "walk", "run", "jump", "fall", "land", "pickup", "combat_idle", "combat_walk",
                                 "carry_idle", "carry_walk", "carry_run", "takeoff", "fly_idle", "fly_move", "hit", "death"}) {
            const AnimationClip* c = player->clip(clip);
            ASSERT_NE(c, nullptr) << clip;
            int joints = 0;
            // A track counts only if it rotates something, its path begins with "Model/Rig/"
            // (rfind at position 0 is a prefix test) and the path resolves in this robot. A clip
            // with tracks for joints the model lacks would fall short of 17.
            for (const ClipTrack& t : c->tracks)
                if (t.property == TrackProperty::Rotation && t.path.rfind("Model/Rig/", 0) == 0 && robot->transform().find(t.path)) ++joints;
            EXPECT_GE(joints, 17) << clip;
        }
        // The old robot is destroyed and a frame run before the next choice is instantiated.
        scene->destroy(robot);
        frames(1);
    }
}

TEST_F(ChosenRobot, AReplayWithAnotherRobotSwapsTheModelWhenTheRobotShowsAgain) {
    GameConstants::currentRobot = 0;
    // One unit thick and centred at -0.5, so the walking surface is at y = 0.
    box("Ground", {0, -0.5f, 0}, {400, 1, 400});
    GameObject* robot = SceneLoader::instantiatePrefab(*scene, "prefabs/hero_robot.json");
    auto* cam = camera->addComponent<kits::HeroCamera>();
    cam->target = robot;
    robot->getComponent<kits::HeroCtrl>()->robotCamera = cam;
    startLevel(robot);
    frames(5);
    // The choice changes while the robot is off; switching it on again must replace the model on
    // the same object.
    robot->setActive(false);
    GameConstants::currentRobot = 2;
    robot->setActive(true);
    frames(5);
    auto* model = robot->transform().find("Model")->gameObject().getComponent<ModelInstance>();
    EXPECT_EQ(model->built(), "models/robot_titan.glb");
    EXPECT_EQ(robot->transform().find("Model")->childCount(), 3u) << "one rig beside the carried person and the jets";
    // The walk cycle swings the new robot's thigh.
    Input::setAxis("Vertical", 1);
    Transform* thigh = robot->transform().find("Model/Rig/Root/Pelvis/ThighL");
    ASSERT_NE(thigh, nullptr);
    float swing = 0;
    // The thigh's rest direction is down, so the z of the rotated vector is the sine of its
    // forward or backward swing. The largest value over 60 frames is kept because a stride passes
    // through zero; 0.2 is about 11.5 degrees.
    for (int i = 0; i < 60; ++i) {
        frames(1);
        swing = std::max(swing, std::abs((thigh->localRotation() * glm::vec3(0, -1, 0)).z));
    }
    Input::setAxis("Vertical", 0);
    EXPECT_GT(swing, 0.2f);
}

} // namespace
} // namespace iw::game

/*
 * Plays a two-way body change on a robot and a vehicle shape built from scaled boxes and checks it
 * at the start, near the turn and after the end. The fixture gives the component its two shapes, a
 * flash object and a camera. A test records the authored part scales, calls play, steps whole
 * engine frames with run and compares. Rounds share one scene, so each begins in the state the
 * last one left.
 */
#include "game/gameplay/TransformationSequence.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

namespace iw::game {
namespace {

class Transformation : public GameTest {
protected:
    Transformation() {
        scene = &engine.loadSceneNow("transform");
        GameObject* root = scene->createObject("Parts");
        seq = root->addComponent<TransformationSequence>();
        robot = shape("RobotShape", root, {{0, 4, 0}, {1.2f, 2.5f, 0}, {0, 0.5f, 0}});
        bike = shape("BikeShape", root, {{0, 1, 1.3f}, {0, 1, -1.3f}});
        bike->setActive(false);
        seq->robotShape = robot;
        seq->vehicleShape = bike;
        seq->flash = flash = scene->createObject("Flash", root);
        flash->setActive(false);
        GameObject* camObj = scene->createObject("Cam");
        cam = camObj->addComponent<Camera>();
        seq->cameras.emplace_back(cam);
    }
    GameObject* shape(const char* name, GameObject* parent, std::vector<glm::vec3> parts) {
        GameObject* s = scene->createObject(name, parent);
        int i = 0;
        for (const glm::vec3& p : parts) {
            GameObject* part = scene->createObject(std::string("Part") + std::to_string(i++), s);
            part->transform().setLocalPosition(p);
            // The name line above has already raised i, so the parts get x scales of 0.6, 0.7 and
            // 0.8. Different widths make swapped parts show up in the comparisons.
            part->transform().setLocalScale(glm::vec3(0.5f + 0.1f * i, 1.0f, 2.0f));
            part->addComponent<MeshRenderer>();
        }
        return s;
    }
    std::vector<glm::vec3> scales(GameObject* s) {
        std::vector<glm::vec3> out;
        for (Transform* c : s->transform().children()) out.push_back(c->localScale());
        return out;
    }
    void run(double seconds, double frame) {
        // The small slack stops rounding in the summed t from adding a frame: 0.6 s at 30 frames a
        // second stays 18 frames.
        for (double t = 0; t < seconds - 1e-9; t += frame) engine.frame(frame);
    }

    TransformationSequence* seq = nullptr;
    GameObject *robot = nullptr, *bike = nullptr, *flash = nullptr;
    Camera* cam = nullptr;
};

// Both ways and at two frame rates: folding at the turn, pushed in, and it ends on the arriving
// body exactly as authored (no pop), the leaving one hidden with its pose restored.
TEST_F(Transformation, FoldsUnfoldsAndEndsOnTheArrivingBodyAsAuthored) {
    const auto robotScales = scales(robot), bikeScales = scales(bike);
    for (double frame : {1.0 / 60, 1.0 / 30}) {
        // The vehicle comes first because the bike starts hidden; the way back then starts with
        // the bike on screen.
        for (bool toVehicle : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "frame " << frame << (toVehicle ? " to vehicle" : " to robot"));
            GameObject* from = toVehicle ? robot : bike;
            GameObject* to = toVehicle ? bike : robot;
            seq->play(toVehicle);
            EXPECT_TRUE(to->activeSelf());
            for (const glm::vec3& s : scales(to)) EXPECT_LT(s.x, 0.05f) << "arrives folded";
            run(0.6, frame);
            EXPECT_TRUE(seq->isPlaying());
            EXPECT_LT(cam->fieldOfView, 55.0f) << "pushed in at the turn";
            EXPECT_TRUE(flash->activeSelf());
            float folded = 0;
            // Takes the widest part, so a single part left unfolded is enough to fail.
            for (const glm::vec3& s : scales(from)) folded = std::max(folded, s.x);
            EXPECT_LT(folded, 0.4f);
            run(0.75, frame);
            EXPECT_FALSE(seq->isPlaying());
            EXPECT_FALSE(from->activeSelf());
            EXPECT_TRUE(to->activeSelf());
            // Compared exactly, without a tolerance, so scales that end merely close to the
            // authored ones fail.
            EXPECT_EQ(scales(to), toVehicle ? bikeScales : robotScales);
            EXPECT_EQ(scales(from), toVehicle ? robotScales : bikeScales);
            EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
            EXPECT_FALSE(flash->activeSelf());
        }
    }
}

// A change started while one plays (a fast double press) snaps the first to its end first.
TEST_F(Transformation, ARestartMidwayLeavesNoPartFolded) {
    const auto robotScales = scales(robot);
    seq->play(true);
    run(0.3, 1.0 / 60);
    // The first change is still running at 0.3 s. If this call took the half-folded scales for the
    // robot's own pose, the comparison at the end would fail.
    seq->play(false);
    run(1.4, 1.0 / 60);
    EXPECT_TRUE(robot->activeSelf());
    EXPECT_FALSE(bike->activeSelf());
    EXPECT_EQ(scales(robot), robotScales);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
}

} // namespace
} // namespace iw::game

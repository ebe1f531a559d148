/*
 * Runs camera shakes frame by frame and checks where the camera's transform ends up. A shake lays
 * a temporary offset over the local pose; once it runs out, is stopped or is disabled, the pose
 * underneath must be back exactly, whether it stood still or was rewritten by another component.
 * Strength and length come from the arguments of shake(), or from the intensity and duration
 * fields set before a call without arguments.
 */
#include "kits/camera_shake/CameraShake.h"
#include "tests/engine/core/Fixture.h"

namespace iw::test {
namespace {

// Puts the camera where a follow camera would, every frame.
struct FollowProbe : Component {
    // x changes with time, so a shake that put back a pose saved at its start would miss the
    // expected position.
    void update() override { transform().setLocalPosition({static_cast<float>(Time::time()), 2, -5}); }
};

class CameraShakeTest : public EngineTest {};

TEST_F(CameraShakeTest, ShakeMovesWithinItsStrengthAndReturnsExactlyToTheBasePose) {
    GameObject* cam = scene->createObject("Cam");
    cam->transform().setLocalPosition({1.25f, 3.5f, -7.75f});
    cam->transform().setLocalEulerAngles({10, 20, 0});
    const glm::vec3 basePos = cam->transform().localPosition();
    const glm::quat baseRot = cam->transform().localRotation();
    auto* shake = cam->addComponent<CameraShake>();
    shake->rotationIntensity = 2;
    shake->shake(0.2f, 0.5f);
    EXPECT_TRUE(shake->isShaking());
    float farthest = 0;
    for (int i = 0; i < 25; ++i) {
        frames(1);
        // The offset varies, so the peak over the frames is kept: it must be visible, yet within
        // the strength of 0.2.
        farthest = std::max(farthest, glm::distance(cam->transform().localPosition(), basePos));
    }
    EXPECT_GT(farthest, 0.01f);
    EXPECT_LE(farthest, 0.2f);
    seconds(0.5);
    EXPECT_FALSE(shake->isShaking());
    EXPECT_EQ(cam->transform().localPosition(), basePos);
    EXPECT_EQ(cam->transform().localRotation(), baseRot);
}

TEST_F(CameraShakeTest, FollowedCameraEndsWhereItsFollowerPutsIt) {
    // Both orders of adding the components are tried, since the result must not depend on which of
    // them updates first.
    for (bool shakeFirst : {true, false}) {
        SCOPED_TRACE(shakeFirst ? "shake before follower" : "follower before shake");
        GameObject* cam = scene->createObject("Cam");
        CameraShake* shake = nullptr;
        if (shakeFirst) shake = cam->addComponent<CameraShake>();
        cam->addComponent<FollowProbe>();
        if (!shakeFirst) shake = cam->addComponent<CameraShake>();
        shake->intensity = 0.5f;
        shake->duration = 1.0f;
        shake->shake();
        seconds(0.5);
        EXPECT_NE(cam->transform().localPosition(), glm::vec3(static_cast<float>(Time::time()), 2, -5));
        // With the 0.5 s before it this makes 1.5 s, past the shake's length of 1.0 s.
        seconds(1.0);
        EXPECT_EQ(cam->transform().localPosition(), glm::vec3(static_cast<float>(Time::time()), 2, -5));
        scene->destroy(cam);
        frames(1);
    }
}

TEST_F(CameraShakeTest, StopAndDisableTakeTheOffsetOffAtOnce) {
    GameObject* cam = scene->createObject("Cam");
    auto* shake = cam->addComponent<CameraShake>();
    shake->shake(1.0f, 2.0f);
    frames(10);
    EXPECT_NE(cam->transform().localPosition(), glm::vec3(0));
    shake->stop();
    // No frame runs between the call and this check, so the offset has to come off inside stop()
    // itself; the same goes for disabling below.
    EXPECT_EQ(cam->transform().localPosition(), glm::vec3(0));
    shake->shake(1.0f, 2.0f);
    frames(10);
    shake->setEnabled(false);
    EXPECT_EQ(cam->transform().localPosition(), glm::vec3(0));
}

TEST_F(CameraShakeTest, ANewShakeDuringOneKeepsTheStrongerAndRunsItsOwnLength) {
    GameObject* cam = scene->createObject("Cam");
    auto* shake = cam->addComponent<CameraShake>();
    shake->intensity = 0.001f;
    shake->shake(); // the mini-gun's faint rumble
    EXPECT_TRUE(shake->isShaking());
    frames(6);
    shake->intensity = 0.2f; // a landing
    shake->duration = 1.0f;
    shake->shake();
    seconds(0.5);
    EXPECT_TRUE(shake->isShaking());
    // The rumble alone stays within 0.001, so a larger offset shows that the landing took over.
    EXPECT_GT(glm::length(shake->currentOffset()), 0.001f);
    seconds(0.6);
    EXPECT_FALSE(shake->isShaking());
    EXPECT_EQ(cam->transform().localPosition(), glm::vec3(0));
}

TEST_F(CameraShakeTest, GameTimeShakeWaitsOutAPause) {
    GameObject* cam = scene->createObject("Cam");
    auto* shake = cam->addComponent<CameraShake>();
    shake->shake(0.3f, 0.5f);
    Time::setTimeScale(0.00001f);
    // At this scale one real second moves game time by only 0.00001 s of the 0.5 s shake.
    seconds(1.0);
    EXPECT_TRUE(shake->isShaking());
    Time::setTimeScale(1.0f);
    seconds(0.6);
    EXPECT_FALSE(shake->isShaking());
}

} // namespace
} // namespace iw::test

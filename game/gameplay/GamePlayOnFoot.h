#pragma once
#include "engine/core/Routine.h"

namespace iw::game {

class GamePlayManager;

// The gameplay manager's robot on foot: the input it hands the locomotion kit each frame, fly
// requests and the HUD's flying flag, the pick-up at a person, the landing's dust and shake.
class GamePlayOnFoot {
public:
    explicit GamePlayOnFoot(GamePlayManager& manager) : m_(manager) {}

    void handRobotInput();
    void OnFlyPressed();
    void StopRobotFlying();
    void RobotFlyingStopped();
    void SetFlying(bool value);
    void flyHandler();
    void OnPickUpPressed();
    void OnPickingPosition();
    void OnDropingPosition();
    void HasPickedUpPerson();
    void DisableJoyStick();
    void OnLandingEffect();
    void RobotLeaving();

private:
    Routine flyPulse();
    Routine landingDust();

    GamePlayManager& m_;
};

} // namespace iw::game

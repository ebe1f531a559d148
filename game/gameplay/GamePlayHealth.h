#pragma once
#include "engine/core/Routine.h"

namespace iw::game {

class GamePlayManager;

// The gameplay manager's health side: hits to the robot, its health to the HUD, the low-health
// warning beep, the death scene that ends in the fail dialog, and the flight health bar.
class GamePlayHealth {
public:
    explicit GamePlayHealth(GamePlayManager& manager) : m_(manager) {}

    void ConsumePlayerHealth(float damage);
    void NormalizedHealthLeft(float healthLeft);
    void ShowWarning();
    void CancelWarning();
    void OnRobotDied();
    void JethealthBar();

private:
    Routine warningBeep();
    Routine robotDeath();

    GamePlayManager& m_;
    RoutineHandle warningBeepCo;
};

} // namespace iw::game

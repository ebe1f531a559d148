#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace iw::game {

// The robot's rocket launcher: one missile a press, then the button stays locked for 10 s.
class LauncherMechanics_Handler : public Component {
public:
    static inline Event<bool> SetRocketButton;
    static constexpr double kRearmSeconds = 10.0;

    Ref<GameObject> rocketSpawn_Point;
    Ref<GameObject> rocket; // the missile to copy; kept inactive in the scene

    void rocketLauncher_Clicked();
    void Rearm();

private:
    Routine launch();
};

} // namespace iw::game

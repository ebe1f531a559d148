#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// One robot model of the robot-selection turntable. Each robot is its own model (built by the
// ModelInstance below it), so nothing is recoloured here; its caption (the robot's name on the
// screen) shows exactly while the model does.
class RobotDisplay : public Component {
public:
    Ref<GameObject> caption;

    void onEnable() override;
    void onDisable() override;
};

} // namespace iw::game

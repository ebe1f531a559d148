#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// Turns a camera rig about the vertical axis while the player swipes on the touch pad.
class screenRotation : public Component {
public:
    float horizontalAimingSpeed = 40.0f;
    float angleH = 0.0f;

    void lateUpdate() override;
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// Pulses a UI element between two sizes (z scale 0), on real time.
// An axis whose flag is off keeps its current value.
class ScaleTween : public Component {
public:
    bool isX = false;
    bool isY = false;
    bool isLoop = true;
    float startX = 0.0f;
    float endX = 0.0f;
    float startY = 0.0f;
    float endY = 0.0f;
    float duration = 2.0f;

    void onEnable() override;
};

} // namespace iw::game

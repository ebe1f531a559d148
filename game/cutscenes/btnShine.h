#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// Sweeps a UI element between two anchored positions (the shine across a button), on real time.
// An axis whose flag is off keeps its current value.
class btnShine : public Component {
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

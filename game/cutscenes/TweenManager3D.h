#pragma once
#include "engine/core/Component.h"
#include "engine/tween/Ease.h"

namespace iw::game {

// Brings a 3D object in each time it is enabled: a move in local space and a scale down to
// normal size, on game time.
class TweenManager3D : public Component {
public:
    bool isScale = false;
    float startScale = 2.0f;
    bool isPosition = true;
    bool isX = false;
    float startX = 0.0f;
    float endX = 0.0f;
    bool isY = true;
    float startY = 0.0f;
    float endY = 0.0f;
    bool isZ = true;
    float startZ = 0.0f;
    float endZ = 0.0f;
    float duration = 1.0f;
    Ease ease = Ease::Linear;
    Ref<GameObject> rect;

    void onEnable() override;
};

} // namespace iw::game

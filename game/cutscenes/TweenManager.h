#pragma once
#include "engine/core/Component.h"
#include "engine/tween/Ease.h"
#include "engine/ui/RectTransform.h"

namespace iw::game {

// Brings a UI element in each time it is enabled: a slide of its anchored position, a scale pop
// with an optional shake at the end, and fades of its images and texts. All on real time, so
// dialogs animate at the pause time scale.
class TweenManager : public Component {
public:
    bool isScale = false;
    bool isScaleLoop = false;
    float startScale = 2.0f;
    float endScale = 1.0f;
    float delayDuration = 0.0f;
    LoopType scaleLoopType = LoopType::Yoyo;
    bool isPosition = true;
    bool isLoopable = false;
    float positionDelay = 0.0f;
    bool isX = false;
    float startX = 0.0f;
    float endX = 0.0f;
    bool isY = true;
    float startY = 0.0f;
    float endY = 0.0f;
    bool isShake = false;
    float strength = 0.0f;
    float shakeDuration = 0.0f;
    bool isFade = false;
    bool isChild = true;
    bool isLoop = false;
    LoopType fadeLoopType = LoopType::Yoyo;
    float startFadeVal = 1.0f;
    float endFadeVal = 0.0f;
    float duration = 1.0f;
    Ease ease = Ease::Linear;
    Ref<ui::RectTransform> rect;

    void onEnable() override;
    void Shake();
};

} // namespace iw::game

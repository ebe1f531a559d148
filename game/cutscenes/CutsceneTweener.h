#pragma once
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "game/cutscenes/TransitionTween.h"

#include <vector>

namespace iw::game {

// A camera fly-through: plays its legs in order, forever, with a 1 s real-time hold and a cut
// to the next leg's start between them; it also turns the sky 0.4 degrees per second of game
// time (`skyRotation`, the "_Rotation" of the sky).
class CutsceneTweener : public Component {
public:
    Ref<GameObject> cameraObject;
    std::vector<TransitionTween> CameraTransform;
    int32_t index = 0;
    float skyRotation = 0.0f;

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void place(const TransitionTween& leg);
    void runLeg();
    Routine legChange();
    TweenHandle leg_;
};

} // namespace iw::game

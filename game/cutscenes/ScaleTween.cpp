/*
 * On each enable, writes the start scale at once and then tweens to the end scale, either once or
 * endlessly; each loop restarts from the start size instead of easing back.
 */
#include "game/cutscenes/ScaleTween.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/TweenSystem.h"

namespace iw::game {

static const auto reg = registerComponent<ScaleTween>("ScaleTween", [](TypeBuilder<ScaleTween>& t) {
    t.field("isX", &ScaleTween::isX)
        .field("isY", &ScaleTween::isY)
        .field("isLoop", &ScaleTween::isLoop)
        .field("startX", &ScaleTween::startX)
        .field("endX", &ScaleTween::endX)
        .field("startY", &ScaleTween::startY)
        .field("endY", &ScaleTween::endY)
        .field("duration", &ScaleTween::duration);
});

void ScaleTween::onEnable() {
    Transform& t = transform();
    glm::vec3 at = t.localScale();
    t.setLocalScale({isX ? startX : at.x, isY ? startY : at.y, 0.0f});
    at = t.localScale();
    // With only isX on, startX 0.9, endX 1.1 and a y scale of 1, it runs from (0.9, 1, 0) to (1.1,
    // 1, 0).
    tween::scale(t, glm::vec3(isX ? endX : at.x, isY ? endY : at.y, 0.0f), duration)
        .setRealTime()
        .setLoops(isLoop ? Tween::kForever : 1, LoopType::Restart);
}

} // namespace iw::game

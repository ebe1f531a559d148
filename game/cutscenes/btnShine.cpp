/*
 * Sets the anchored position to its start on enable, then tweens it to the end, once or endlessly.
 * Looping jumps back to the start for every pass, so the sweep always runs in one direction.
 */
#include "game/cutscenes/btnShine.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/RectTransform.h"

namespace iw::game {

static const auto reg = registerComponent<btnShine>("btnShine", [](TypeBuilder<btnShine>& t) {
    t.field("isX", &btnShine::isX)
        .field("isY", &btnShine::isY)
        .field("isLoop", &btnShine::isLoop)
        .field("startX", &btnShine::startX)
        .field("endX", &btnShine::endX)
        .field("startY", &btnShine::startY)
        .field("endY", &btnShine::endY)
        .field("duration", &btnShine::duration);
});

void btnShine::onEnable() {
    auto* rt = getComponent<ui::RectTransform>();
    // Without a RectTransform there is no anchored position to move, so nothing starts.
    if (!rt) return;
    glm::vec2 at = rt->anchoredPosition;
    rt->anchoredPosition = {isX ? startX : at.x, isY ? startY : at.y};
    at = rt->anchoredPosition;
    // The tween outlives this call, so its lambdas copy a Ref and check it at each use; once
    // empty, reads give zero and writes are dropped.
    Ref<ui::RectTransform> r(rt);
    tween::to<glm::vec2>([r] { return r ? r->anchoredPosition : glm::vec2(0); },
                         [r](const glm::vec2& v) { if (r) r->anchoredPosition = v; },
                         glm::vec2(isX ? endX : at.x, isY ? endY : at.y), duration, rt)
        .setRealTime()
        .setLoops(isLoop ? Tween::kForever : 1, LoopType::Restart);
}

} // namespace iw::game

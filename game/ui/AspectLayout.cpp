/*
 * Switches a RectTransform between its scene layout and two alternatives by the canvas's width
 * over height. awake() records the scene's values, and applyNow(), run on enabling and in each
 * late update, rebuilds the layout from that record when the shape changes. Until awake() has
 * found a RectTransform, applyNow() does nothing.
 */
#include "game/ui/AspectLayout.h"
#include "game/ui/UiPlacement.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace iw::game {

static const auto reg = registerComponent<AspectLayout>("AspectLayout", [](TypeBuilder<AspectLayout>& t) {
    t.field("narrowBelow", &AspectLayout::narrowBelow)
        .field("wideFrom", &AspectLayout::wideFrom)
        .field("narrowAnchor", &AspectLayout::narrowAnchor)
        .field("narrowPosition", &AspectLayout::narrowPosition)
        .field("narrowSize", &AspectLayout::narrowSize)
        .field("narrowScale", &AspectLayout::narrowScale)
        .field("wideAnchor", &AspectLayout::wideAnchor)
        .field("widePosition", &AspectLayout::widePosition)
        .field("wideSize", &AspectLayout::wideSize)
        .field("wideScale", &AspectLayout::wideScale);
});

AspectLayout::Shape AspectLayout::shapeFor(float canvasAspect) const {
    // With the default limits and positive scales, 4:3 (1.33) is Narrow, 16:9 (1.78) Standard and
    // 21:9 (2.33) Wide.
    if (canvasAspect < narrowBelow && narrowScale > 0.0f) return Shape::Narrow;
    if (canvasAspect >= wideFrom && wideScale > 0.0f) return Shape::Wide;
    return Shape::Standard;
}

void AspectLayout::awake() {
    auto* rt = gameObject().getComponent<ui::RectTransform>();
    if (!rt) return;
    scene_ = {rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition, rt->sizeDelta, gameObject().transform().localScale()};
    captured_ = true;
}

void AspectLayout::applyNow() {
    auto* rt = gameObject().getComponent<ui::RectTransform>();
    UiPlacement where;
    if (!captured_ || !rt || !UiPlacement::of(gameObject(), where)) return;
    const glm::vec2 area = where.area.size();
    const Shape shape = shapeFor(area.x / area.y);
    // Values are written only on a change of shape. applied_ starts at -1, which matches no shape,
    // so the first call writes.
    if (static_cast<int>(shape) == applied_) return;
    applied_ = static_cast<int>(shape);
    // Starting from the scene's record, not the current values, lets Standard restore the scene
    // and keeps Narrow settings out of Wide.
    Rect r = scene_;
    auto use = [&r](glm::vec2 anchor, glm::vec2 position, glm::vec2 size, float scale) {
        // Both anchors meet in one point, so size is then the element's real size, not an addition
        // to a stretched parent.
        if (anchor.x >= 0.0f && anchor.y >= 0.0f) r.anchorMin = r.anchorMax = anchor;
        r.position = position;
        r.size = size;
        r.scale = {scale, scale, r.scale.z};
    };
    if (shape == Shape::Narrow) use(narrowAnchor, narrowPosition, narrowSize, narrowScale);
    if (shape == Shape::Wide) use(wideAnchor, widePosition, wideSize, wideScale);
    rt->anchorMin = r.anchorMin;
    rt->anchorMax = r.anchorMax;
    rt->pivot = r.pivot;
    rt->anchoredPosition = r.position;
    rt->sizeDelta = r.size;
    gameObject().transform().setLocalScale(r.scale);
}

} // namespace iw::game

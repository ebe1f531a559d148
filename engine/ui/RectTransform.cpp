/*
 * Registers RectTransform's scene fields and works out its rect from anchors, pivot and size.
 */
#include "engine/ui/RectTransform.h"
#include "engine/core/TypeRegistry.h"

namespace iw::ui {

static const auto reg = registerComponent<RectTransform>("RectTransform", [](TypeBuilder<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .field("bleed", &RectTransform::bleed);
});

// Along one axis, with a parent of 0..1000, anchors and pivot 0.5, anchoredPosition 10, sizeDelta
// 100 and unit 2: the anchors meet at 500, the size is 200, the pivot point 520, and the rect
// 420..620.
Rect RectTransform::computeRect(const Rect& parent, float unit) const {
    glm::vec2 lo = parent.at(anchorMin);
    glm::vec2 hi = parent.at(anchorMax);
    glm::vec2 size = (hi - lo) + sizeDelta * unit;
    glm::vec2 pivotPoint = lo + (hi - lo) * pivot + anchoredPosition * unit;
    Rect r;
    r.min = pivotPoint - size * pivot;
    r.max = r.min + size;
    return r;
}

} // namespace iw::ui

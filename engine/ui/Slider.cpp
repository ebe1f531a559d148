/*
 * Keeps a number within limits, sets it from code or a finger, and shows it by moving the anchors
 * of the fill and the handle. A pointer position becomes a fraction of the track, then a value
 * through setNormalizedValue() and setValue(), where it is clamped, drawn and announced. Loading
 * and setValueWithoutNotify() take the same clamp and drawing but announce nothing. Anchors only
 * take effect at the next layout, and pointer positions are measured against the last one.
 */
#include "engine/ui/Slider.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace iw {
namespace {
using DirNames = ui::NamedEnumTraits<ui::SliderDirection, 4>;
constexpr DirNames::Names kDirs{{{"LeftToRight", ui::SliderDirection::LeftToRight},
                                 {"RightToLeft", ui::SliderDirection::RightToLeft},
                                 {"BottomToTop", ui::SliderDirection::BottomToTop},
                                 {"TopToBottom", ui::SliderDirection::TopToBottom}}};
} // namespace
void FieldTraits<ui::SliderDirection>::read(ui::SliderDirection& v, const json& j, FieldContext*) {
    DirNames::read(v, j, kDirs, "slider direction");
}
json FieldTraits<ui::SliderDirection>::write(const ui::SliderDirection& v) { return DirNames::write(v, kDirs); }
} // namespace iw

namespace iw::ui {

// A struct rather than a plain lambda at file scope, because the class befriends it and so lets it
// reach the private value_. The "value" field is bound to value_ itself, not to setValue, which is
// why awake() has to clamp it.
struct SliderRegistration {
    static const TypeInfo& run() {
        return registerComponent<Slider>("Slider", [](TypeBuilder<Slider>& t) {
            t.field("minValue", &Slider::minValue)
                .field("maxValue", &Slider::maxValue)
                .field("wholeNumbers", &Slider::wholeNumbers)
                .field("interactable", &Slider::interactable)
                .field("direction", &Slider::direction)
                .field("fillRect", &Slider::fillRect)
                .field("handleRect", &Slider::handleRect)
                .field("onValueChanged", &Slider::onValueChanged)
                .field("value", &Slider::value_)
                .op("setValue", &Slider::setValue);
        });
    }
};
static const auto& reg = SliderRegistration::run();

// The limits may be given in either order. NaN becomes the lower one, since std::clamp would let
// it through and it would never equal the stored value.
float Slider::clampValue(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::awake() {
    value_ = clampValue(value_);
    updateVisuals();
}

void Slider::setValue(float v) {
    float nv = clampValue(v);
    // Compared after clamping and rounding: in a 0..10 slider of whole numbers at 3, a drag to 3.4
    // rounds to 3 and calls nobody.
    if (nv == value_) return;
    value_ = nv;
    updateVisuals();
    // Called last, so a handler that reads value() or sets it again finds the slider already up to
    // date.
    onValueChanged.invoke(value_);
}

// Redraws even when the value is unchanged, which also picks up a new direction or new limits.
void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
    updateVisuals();
}

// Equal limits would divide by zero and give 0 instead. Swapped limits work: from 10 to 0, a value
// of 2.5 is at -7.5 / -10 = 0.75.
float Slider::normalizedValue() const {
    return maxValue == minValue ? 0.0f : (value_ - minValue) / (maxValue - minValue);
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

// Writes the anchors on the slider's axis only; the other axis keeps what the scene set. At t =
// 0.25, RightToLeft fills 0.75..1 and puts the handle at 0.75.
void Slider::updateVisuals() {
    float t = std::clamp(normalizedValue(), 0.0f, 1.0f);
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom ? 1 : 0;
    if (RectTransform* f = fillRect.get()) {
        if (reversed) {
            f->anchorMin[axis] = 1.0f - t;
            f->anchorMax[axis] = 1.0f;
        } else {
            f->anchorMin[axis] = 0.0f;
            f->anchorMax[axis] = t;
        }
    }
    if (RectTransform* h = handleRect.get()) {
        float at = reversed ? 1.0f - t : t;
        h->anchorMin[axis] = at;
        h->anchorMax[axis] = at;
    }
}

void Slider::setFromPointer(glm::vec2 p) {
    // The handle slides within its parent's rect; without a handle, within the slider's own.
    const RectTransform* area = nullptr;
    if (RectTransform* h = handleRect.get())
        if (Transform* parent = h->transform().parent()) area = parent->gameObject().getComponent<RectTransform>();
    // Also reached when the handle's parent has no RectTransform.
    if (!area) area = getComponent<RectTransform>();
    if (!area) return;
    const Rect& r = area->rect();
    int axis = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom ? 1 : 0;
    float len = r.size()[axis];
    // An empty rect, as before the first layout, leaves the value alone and avoids a division by
    // zero.
    if (len <= 0) return;
    float t = std::clamp((p[axis] - r.min[axis]) / len, 0.0f, 1.0f);
    // TopToBottom on a track of y 100..300 with the finger at 250: 150 / 200 = 0.75, turned into
    // 0.25.
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
    setNormalizedValue(t);
}

// The value jumps to the finger at once, without waiting for a drag.
bool Slider::onPointerDown(const PointerEvent& e) {
    if (!interactable || !isActiveAndEnabled()) return false;
    dragging_ = true;
    setFromPointer(e.position);
    return true;
}

// Checked again here, so switching interactable off in mid-drag freezes the value.
void Slider::onPointerDrag(const PointerEvent& e) {
    if (dragging_ && interactable) setFromPointer(e.position);
}

void Slider::onPointerUp(const PointerEvent&, bool) { dragging_ = false; }

} // namespace iw::ui

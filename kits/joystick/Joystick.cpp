/*
 * Turns a finger's position into a handle offset and two input axes. Down and drag events pass
 * through toCanvas into setOffset, which limits the offset, moves the handle and writes the axes.
 * finger_ ties the stick to one pointer until OnPointerUp, which lifting and disabling both reach,
 * clears it.
 */
#include "kits/joystick/Joystick.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace iw {

static const auto reg = registerComponent<Joystick>("Joystick", [](TypeBuilder<Joystick>& t) {
    t.field("horizontalAxis", &Joystick::horizontalAxis)
        .field("verticalAxis", &Joystick::verticalAxis)
        .field("deadZone", &Joystick::deadZone)
        .field("radius", &Joystick::radius)
        .field("handle", &Joystick::handle)
        .op("OnPointerUp", &Joystick::OnPointerUp);
});

float Joystick::effectiveRadius() const {
    if (radius > 0) return radius;
    if (auto* rt = getComponent<ui::RectTransform>()) {
        glm::vec2 units = rt->rect().size() / glm::max(rt->pixelScale(), glm::vec2(1e-6f));
        // A rect without a size yet falls through to sizeDelta.
        if (units.x > 0 && units.y > 0) return std::min(units.x, units.y) * 0.5f;
        return std::min(rt->sizeDelta.x, rt->sizeDelta.y) * 0.5f;
    }
    return 100.0f;
}

glm::vec2 Joystick::toCanvas(glm::vec2 screen) const {
    auto* rt = getComponent<ui::RectTransform>();
    if (!rt) return glm::vec2(0.0f);
    return (screen - rt->rect().center()) / glm::max(rt->pixelScale(), glm::vec2(1e-6f));
}

void Joystick::setOffset(glm::vec2 offset) {
    float r = effectiveRadius();
    float len = glm::length(offset);
    if (len > r) offset *= r / len;
    if (ui::RectTransform* h = handle.get()) h->anchoredPosition = offset;
    glm::vec2 n = r > 0 ? offset / r : glm::vec2(0.0f);
    float m = glm::length(n);
    float dz = std::clamp(deadZone, 0.0f, 0.99f);
    // With a dead zone of 0.1, a magnitude of 0.55 becomes 0.45 / 0.9 = 0.5. The cap of 0.99 keeps
    // the divisor above zero, and the first branch catches m = 0 before n / m.
    value_ = m <= dz ? glm::vec2(0.0f) : n / m * ((m - dz) / (1.0f - dz));
    Input::setAxis(horizontalAxis, value_.x);
    Input::setAxis(verticalAxis, value_.y);
}

bool Joystick::onPointerDown(const ui::PointerEvent& e) {
    // A second finger is refused while one holds the stick.
    if (held() || !isActiveAndEnabled()) return false;
    finger_ = e.id;
    setOffset(toCanvas(e.position));
    return true;
}

void Joystick::onPointerDrag(const ui::PointerEvent& e) {
    if (e.id == finger_) setOffset(toCanvas(e.position));
}

void Joystick::onPointerUp(const ui::PointerEvent& e, bool) {
    if (e.id == finger_) OnPointerUp();
}

void Joystick::OnPointerUp() {
    // Must be read before the reset below, which clears both things it tests.
    bool wasMoved = held() || value_ != glm::vec2(0.0f);
    finger_ = kNoFinger;
    if (ui::RectTransform* h = handle.get()) h->anchoredPosition = glm::vec2(0.0f);
    value_ = glm::vec2(0.0f);
    // Only the stick that moved the axes gives them back, so a scenario's axis stays set.
    if (wasMoved) {
        Input::setAxis(horizontalAxis, 0.0f);
        Input::setAxis(verticalAxis, 0.0f);
    }
}

void Joystick::onDisable() { OnPointerUp(); }

} // namespace iw

/*
 * Turns finger movement into two look axes that last one frame. Drags add up in pending_ and are
 * written at once, stamping writtenFrame_; frameStarted, subscribed while the pad is enabled,
 * zeroes the axes when the current frame has no stamp. Release and disabling clear them too.
 */
#include "kits/joystick/TouchPad.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace iw {

static const auto reg = registerComponent<TouchPad>("TouchPad", [](TypeBuilder<TouchPad>& t) {
    t.field("horizontalAxis", &TouchPad::horizontalAxis)
        .field("verticalAxis", &TouchPad::verticalAxis)
        .field("sensitivity", &TouchPad::sensitivity)
        .field("invertY", &TouchPad::invertY)
        .op("OnPointerUp", &TouchPad::OnPointerUp);
});

void TouchPad::write(glm::vec2 v) {
    v = glm::clamp(v, glm::vec2(-1.0f), glm::vec2(1.0f));
    value_ = v;
    Input::setAxis(horizontalAxis, v.x);
    Input::setAxis(verticalAxis, v.y);
}

bool TouchPad::onPointerDown(const ui::PointerEvent& e) {
    if (held() || !isActiveAndEnabled()) return false;
    finger_ = e.id;
    pending_ = glm::vec2(0.0f);
    return true;
}

void TouchPad::onPointerDrag(const ui::PointerEvent& e) {
    if (e.id != finger_) return;
    // The first drag of a frame drops the older sum; later ones add to it. At sensitivity 0.05 and
    // scale factors of 1, drags of 4 and then 6 units write 0.2, then 0.5.
    if (writtenFrame_ != Time::frameCount()) pending_ = glm::vec2(0.0f);
    glm::vec2 scale(1.0f);
    if (auto* rt = getComponent<ui::RectTransform>()) scale = glm::max(rt->pixelScale(), glm::vec2(1e-6f));
    pending_ += e.delta / scale;
    InputBindings* settings = InputBindings::instance();
    glm::vec2 v = pending_ * sensitivity * (settings ? settings->lookSensitivity() : 1.0f);
    // The two invert flags cancel out: the axis flips only when exactly one is set.
    if (invertY != (settings && settings->invertY())) v.y = -v.y;
    // Written at once so this frame's updates see it; the next frame without movement clears it.
    write(v);
    writtenFrame_ = Time::frameCount();
}

void TouchPad::frameStarted() {
    // A drag already handled in this frame keeps its value.
    if (writtenFrame_ == Time::frameCount()) return;
    pending_ = glm::vec2(0.0f);
    if (value_ != glm::vec2(0.0f)) write(glm::vec2(0.0f));
}

void TouchPad::onEnable() { ui::UiSystem::frameStarted.subscribe(this, &TouchPad::frameStarted); }

void TouchPad::onPointerUp(const ui::PointerEvent& e, bool) {
    if (e.id == finger_) OnPointerUp();
}

void TouchPad::OnPointerUp() {
    finger_ = kNoFinger;
    pending_ = glm::vec2(0.0f);
    // Writes only if the pad had moved the axes, so releasing an idle pad leaves values set
    // elsewhere alone.
    if (value_ != glm::vec2(0.0f)) write(glm::vec2(0.0f));
}

void TouchPad::onDisable() {
    ui::UiSystem::frameStarted.unsubscribe(this, &TouchPad::frameStarted);
    OnPointerUp();
}

} // namespace iw

#include "engine/input/Control.h"
#include "engine/core/TypeRegistry.h"

namespace iw {

static const auto reg = registerComponent<Control>("Control", [](TypeBuilder<Control>& t) {
    t.field("interactable", &Control::interactable)
        .field("onClick", &Control::onClick)
        .field("onPress", &Control::onPress)
        .field("onRelease", &Control::onRelease);
});

bool Control::pointerDown() {
    if (!acceptsInput() || pressed_) return false;
    pressed_ = true;
    onPress.invoke();
    return true;
}

void Control::pointerUp(bool inside) {
    if (!pressed_) return;
    pressed_ = false;
    onRelease.invoke();
    // Refuse the click if the control was switched off while held.
    if (inside && acceptsInput()) onClick.invoke();
}

bool Control::tap() {
    if (!pointerDown()) return false;
    pointerUp(true);
    return true;
}

// A held control whose object goes away releases, so held-button state cannot stick.
void Control::onDisable() {
    if (pressed_) {
        pressed_ = false;
        onRelease.invoke();
    }
}

} // namespace iw

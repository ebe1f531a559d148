/*
 * Turns pointer presses into control presses and picks the tint that shows the resulting state.
 * stateColor() reads the interactable and pressed state, and both applyTint() forms write its
 * result into the target graphic, which multiplies it into its own colour.
 */
#include "engine/ui/Button.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Graphic.h"

namespace iw::ui {

static const auto reg = registerComponent<Button>("Button", [](TypeBuilder<Button>& t) {
    t.base("Control")
        .field("targetGraphic", &Button::targetGraphic)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .op("setInteractable", &Button::setInteractable);
});

bool Button::onPointerDown(const PointerEvent&) { return pointerDown(); }

void Button::onPointerUp(const PointerEvent&, bool inside) { pointerUp(inside); }

Graphic* Button::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return getComponent<Graphic>();
}

Color Button::stateColor() const {
    // Tested before the pressed state, so a button disabled while held takes the disabled colour.
    if (!interactable) return disabledColor;
    return pressed() ? pressedColor : normalColor;
}

void Button::applyTint() const {
    if (Graphic* g = graphic()) g->tint = stateColor();
}

void Button::applyTint(Graphic* ownGraphic) const {
    Graphic* g = targetGraphic.get();
    if (!g) g = ownGraphic;
    if (g) g->tint = stateColor();
}

} // namespace iw::ui

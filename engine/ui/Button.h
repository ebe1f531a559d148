#pragma once
#include "engine/core/Color.h"
#include "engine/input/Control.h"
#include "engine/ui/PointerTarget.h"

namespace iw::ui {

class Graphic;

// A HUD or menu button: the Control a scenario taps by path, pressed by a finger on its
// graphic, a key or a pad button. Its graphic is tinted by state (multiplied into its colour).
// A click needs the release inside the button while it is still interactable.
class Button : public Control, public PointerTarget {
public:
    Ref<Graphic> targetGraphic; // default: the graphic on the button's own object
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e, bool inside) override;

    void setInteractable(bool on) { interactable = on; }
    bool isInteractable() const { return interactable; }

    Graphic* graphic() const;
    Color stateColor() const;
    // Called by the UI system every layout; `ownGraphic` is the first Graphic on the button's
    // object, which the UI system already knows.
    void applyTint() const;
    void applyTint(Graphic* ownGraphic) const;
};

} // namespace iw::ui

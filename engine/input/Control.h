#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"

namespace iw {

// Something a finger (or a key, a pad button, a scenario) presses: the base of buttons.
// onPress/onRelease serve held buttons (fire, boost); onClick fires on a release inside.
// A control that is not interactable, or whose object is inactive, takes no presses.
class Control : public Component {
public:
    bool interactable = true;
    Binding onClick;
    Binding onPress;
    Binding onRelease;

    bool pressed() const { return pressed_; }
    bool acceptsInput() const { return interactable && isActiveAndEnabled(); }

    virtual bool pointerDown();
    virtual void pointerUp(bool inside = true);
    // Press and release at once; false when the control refused the press.
    bool tap();

protected:
    void onDisable() override;

private:
    bool pressed_ = false;
};

} // namespace iw

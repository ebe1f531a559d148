#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <string>

namespace iw::ui {
class Text;
}

namespace iw {
class Transform;
}

namespace iw::game {

// Tilt calibration for tilt-steered flight: a three-second countdown, then the current tilt
// becomes level flight and the flight controls appear.
class InputSetupScript : public Component {
public:
    Ref<GameObject> controls;
    float initialAccelVal = 0.0f;
    Ref<ui::Text> timerText;

    void start() override;

    // Bound to the calibrate button, which passes itself: child 0 the prompt, child 1 the count.
    void CallibrateInput(Transform* button);
    // The same for scene bindings, which name the button by its path.
    void CallibrateInputAt(const std::string& buttonPath);

private:
    Routine TimerText(float delay);
    Routine SetInitialAccelVal(float delay);
};

} // namespace iw::game

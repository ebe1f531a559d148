#pragma once
#include <glm/glm.hpp>

namespace iw::ui {

// One finger (or the mouse) as the UI reports it: screen pixels, y up.
struct PointerEvent {
    int id = 0;
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 delta{0.0f}; // since the last event of this finger
};

// A component that takes touches. A touch goes to the first one found on the top-most raycast
// target graphic under the finger or on its parents; from then on that finger belongs to it
// until lifted, wherever it moves. Refusing the press (returning false) still stops the touch
// there: a disabled button is not a hole in the HUD.
class PointerTarget {
public:
    virtual ~PointerTarget() = default;
    virtual bool onPointerDown(const PointerEvent& e) = 0;
    virtual void onPointerDrag(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent& e, bool inside) = 0;
};

} // namespace iw::ui

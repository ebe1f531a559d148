#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerTarget.h"

#include <string>

namespace iw {

namespace ui {
class RectTransform;
}

// The on-screen movement stick: a finger that goes down on it drags the handle, which follows
// the finger up to `radius` from the centre; the axes read the handle's offset as -1..1 per
// axis (inside the unit circle). Below `deadZone` (a fraction of the radius) both read 0; above
// it the magnitude is rescaled so the stick still reaches 1. Lifting the finger, OnPointerUp
// (the tutorial's release) or deactivating the stick centres it and writes 0 to both axes.
class Joystick : public Component, public ui::PointerTarget {
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    float deadZone = 0.1f;
    float radius = 0.0f; // canvas units; 0: half the stick's shorter side
    Ref<ui::RectTransform> handle;

    bool onPointerDown(const ui::PointerEvent& e) override;
    void onPointerDrag(const ui::PointerEvent& e) override;
    void onPointerUp(const ui::PointerEvent& e, bool inside) override;
    void OnPointerUp(); // releases as if the finger were lifted

    // Sets the stick as a finger at `offset` (canvas units from the centre) would.
    void setOffset(glm::vec2 offset);
    glm::vec2 value() const { return value_; }
    bool held() const { return finger_ != kNoFinger; }
    float effectiveRadius() const;

protected:
    void onDisable() override;

private:
    static constexpr int kNoFinger = -1000;
    glm::vec2 toCanvas(glm::vec2 screen) const;
    int finger_ = kNoFinger;
    glm::vec2 value_{0.0f};
};

} // namespace iw

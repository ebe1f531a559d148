#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerTarget.h"

#include <string>

namespace iw {

// The look pad: while a finger drags on it, its axes read how far the finger moved this frame
// (canvas units × sensitivity × the camera sensitivity of the binding table, clamped to -1..1,
// its invert-Y setting applied); they read 0 in a frame without
// movement and once the finger is lifted (OnPointerUp does the same from code). Needs a
// raycast graphic, which may be fully transparent.
class TouchPad : public Component, public ui::PointerTarget {
public:
    std::string horizontalAxis = "Horizontal_Touch";
    std::string verticalAxis = "Vertical_Touch";
    float sensitivity = 0.05f; // axis units per canvas unit of movement
    bool invertY = false;

    bool onPointerDown(const ui::PointerEvent& e) override;
    void onPointerDrag(const ui::PointerEvent& e) override;
    void onPointerUp(const ui::PointerEvent& e, bool inside) override;
    void OnPointerUp();

    bool held() const { return finger_ != kNoFinger; }
    glm::vec2 value() const { return value_; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    static constexpr int kNoFinger = -1000;
    void write(glm::vec2 v);
    void frameStarted();
    int finger_ = kNoFinger;
    glm::vec2 pending_{0.0f}; // canvas units moved since the last frame
    glm::vec2 value_{0.0f};
    int64_t writtenFrame_ = -1;
};

} // namespace iw

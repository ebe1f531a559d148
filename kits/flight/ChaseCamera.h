#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace iw::kits {

// Follows an aircraft from behind and above, looking a little ahead of its nose. It lags by
// `sharpness` (per second) so turns are felt; the horizon tilts only by `rollShare` of the bank.
// Being its own object, it stays when the aircraft is destroyed and keeps looking at the wreck
// site. Snap puts it in place at once (level starts).
class ChaseCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 16.0f;
    float height = 4.5f;
    float lookAhead = 12.0f;
    // Share of the aircraft's climb or dive the looked-at point follows: below 1 a steep climb
    // keeps some ground, and what lies ahead on it, in view.
    float lookPitchShare = 1.0f;
    float sharpness = 5.0f;
    float rollShare = 0.3f;

    bool gameOver = false;

    void Snap();
    // The aircraft is lost: stay put, looking at where it went down.
    void PlaneDestroyed() { gameOver = true; }

protected:
    void start() override { Snap(); }
    void lateUpdate() override;

private:
    // Metres a target may move in one frame and still be followed smoothly; faster than any aircraft.
    static constexpr float kJump = 20.0f;
    void place(float blend);
    glm::vec3 lastTarget_{0.0f};
    bool hasTarget_ = false;
};

} // namespace iw::kits

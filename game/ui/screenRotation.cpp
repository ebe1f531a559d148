/*
 * Adds up the touch axis over time into angleH and sets it, negated, as the object's yaw each late
 * update; pitch and roll are forced to zero.
 */
#include "game/ui/screenRotation.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"

#include <algorithm>

namespace iw::game {

static const auto reg = registerComponent<screenRotation>("screenRotation", [](TypeBuilder<screenRotation>& t) {
    t.field("horizontalAimingSpeed", &screenRotation::horizontalAimingSpeed).field("angleH", &screenRotation::angleH);
});

void screenRotation::lateUpdate() {
    const float a = std::clamp(Input::getAxis("Horizontal_Touch"), -1.0f, 1.0f);
    // A full swipe at speed 40 held for half a second adds 20.
    angleH += a * horizontalAimingSpeed * Time::deltaTime();
    transform().setEulerAngles({0.0f, -angleH, 0.0f});
}

} // namespace iw::game

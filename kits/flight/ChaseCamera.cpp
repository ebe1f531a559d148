/*
 * Works out a spot behind and above the target, moves the camera toward it by a blend factor and
 * turns it to look ahead of the nose. Snap and the jump case use a blend of 1, ordinary frames a
 * smaller share. Each placement remembers the target's position, both to notice jumps and to have
 * something to look at once the target is gone.
 */
#include "kits/flight/ChaseCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace iw::kits {

static const auto reg = registerComponent<ChaseCamera>("ChaseCamera", [](TypeBuilder<ChaseCamera>& t) {
    t.field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance)
        .field("height", &ChaseCamera::height)
        .field("lookAhead", &ChaseCamera::lookAhead)
        .field("lookPitchShare", &ChaseCamera::lookPitchShare)
        .field("sharpness", &ChaseCamera::sharpness)
        .field("rollShare", &ChaseCamera::rollShare)
        .field("gameOver", &ChaseCamera::gameOver)
        .op("Snap", &ChaseCamera::Snap)
        .op("PlaneDestroyed", &ChaseCamera::PlaneDestroyed);
});

void ChaseCamera::Snap() { place(1.0f); }

void ChaseCamera::lateUpdate() {
    // The first frame, and a target put somewhere else (a level's start), take the camera behind
    // it at once instead of sweeping it there through whatever stands between.
    GameObject* t = target.get();
    const bool jumped = !hasTarget_ || (t && glm::distance(t->transform().position(), lastTarget_) > kJump);
    // The exponential keeps the lag the same at any frame rate: sharpness 5 covers about 8% of the
    // gap in a 1/60 s frame.
    place(jumped ? 1.0f : 1.0f - std::exp(-sharpness * Time::deltaTime()));
}

void ChaseCamera::place(float blend) {
    GameObject* t = target.get();
    Transform& tf = transform();
    if (!t || !t->activeInHierarchy() || gameOver) {
        // Before the first placement there is no remembered position to look at.
        if (hasTarget_) tf.lookAt(lastTarget_);
        return;
    }
    const Transform& aim = t->transform();
    glm::vec3 back = aim.forward();
    // Limits how far a steep climb or dive swings the camera: a forward y of 0.9 is cut to 0.6,
    // about 0.81 once normalized.
    back.y = std::clamp(back.y, -0.6f, 0.6f);
    const glm::vec3 wanted = aim.position() - glm::normalize(back) * distance + glm::vec3(0, height, 0);
    tf.setPosition(glm::mix(tf.position(), wanted, blend));
    glm::vec3 ahead = aim.forward();
    ahead.y *= std::clamp(lookPitchShare, 0.0f, 1.0f);
    // With lookPitchShare 0 a vertical nose leaves a zero vector, which cannot be normalized.
    if (glm::length(ahead) < 1e-3f) ahead = aim.forward();
    const glm::vec3 look = aim.position() + glm::normalize(ahead) * lookAhead;
    const glm::vec3 up = glm::normalize(glm::mix(glm::vec3(0, 1, 0), aim.up(), rollShare));
    const glm::vec3 dir = look - tf.position();
    if (glm::length(dir) > 1e-3f) tf.setRotation(glm::quatLookAtLH(glm::normalize(dir), up));
    lastTarget_ = aim.position();
    hasTarget_ = true;
}

} // namespace iw::kits

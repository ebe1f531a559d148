/*
 * Lays a decaying random offset and tilt over the object's local pose. shake() sets strength,
 * length and rate; each lateUpdate() records the pose it finds, adds the shake and remembers the
 * result. update() takes it off again next frame, before others in late update read the pose. The
 * offset glides between random points, with phase_ as the place between the current two.
 */
#include "kits/camera_shake/CameraShake.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace iw {

// Shake is not overloaded, so its address can be taken without a cast; shake() has three forms.
static const auto reg = registerComponent<CameraShake>("CameraShake", [](TypeBuilder<CameraShake>& t) {
    t.field("intensity", &CameraShake::intensity)
        .field("duration", &CameraShake::duration)
        .field("frequency", &CameraShake::frequency)
        .field("rotationIntensity", &CameraShake::rotationIntensity)
        .field("unscaledTime", &CameraShake::unscaledTime)
        .op("Shake", &CameraShake::Shake)
        .op("ShakeWith", &CameraShake::ShakeWith)
        .op("Stop", &CameraShake::Stop);
});

namespace {
// Draws from the enclosing cube until a point falls within the unit ball, so no direction is
// favoured as the cube's corners would be. About half the draws pass; sixteen misses in a row give
// zero.
glm::vec3 randomInBall() {
    for (int i = 0; i < 16; ++i) {
        glm::vec3 v(Random::range(-1.0f, 1.0f), Random::range(-1.0f, 1.0f), Random::range(-1.0f, 1.0f));
        if (glm::dot(v, v) <= 1.0f) return v;
    }
    return glm::vec3(0.0f);
}

// Squared falloff: halfway through a shake a quarter of the strength is left. A length of zero or
// less counts as finished, which also avoids the division.
float decay(float elapsed, float length) {
    if (length <= 0.0f) return 0.0f;
    float left = std::clamp(1.0f - elapsed / length, 0.0f, 1.0f);
    return left * left;
}
} // namespace

void CameraShake::shake() { shake(intensity, duration, frequency); }

void CameraShake::shake(float strength, float seconds) { shake(strength, seconds, frequency); }

void CameraShake::shake(float strength, float seconds, float hz) {
    if (seconds <= 0.0f || strength < 0.0f) return;
    // What the running shake still has at this moment. One of strength 0.4 at half its length has
    // 0.1 left, so a new shake of 0.05 starts at 0.1, over the new length.
    const float remaining = active_ ? strength_ * decay(elapsed_, length_) : 0.0f;
    const float remainingRot = active_ ? rotStrength_ * decay(elapsed_, length_) : 0.0f;
    strength_ = std::max(strength, remaining);
    // Tilt scales with strength against the intensity field: twice the intensity gives twice
    // rotationIntensity. If either is zero the factor is 1, so nothing is divided by zero.
    rotStrength_ = std::max(rotationIntensity * (strength > 0.0f && intensity > 0.0f ? strength / intensity : 1.0f), remainingRot);
    length_ = seconds;
    hz_ = std::max(1.0f, hz);
    elapsed_ = 0;
    // A running shake keeps its points and phase, so its path carries on without a jump to new
    // ones.
    if (!active_) {
        phase_ = 0;
        from_ = glm::vec3(0.0f);
        rotFrom_ = glm::vec3(0.0f);
        to_ = randomInBall();
        rotTo_ = randomInBall();
    }
    active_ = true;
}

void CameraShake::stop() {
    active_ = false;
    restore();
}

// Smoothstep has no slope at either end, so the motion eases through each random point instead of
// turning sharply. A blend of two points in the unit ball stays inside it, so strength_ bounds the
// offset.
glm::vec3 CameraShake::noise() const {
    float s = phase_ * phase_ * (3.0f - 2.0f * phase_);
    return glm::mix(from_, to_, s);
}

// Takes the shake off; if someone else set the pose since, theirs stands.
void CameraShake::restore() {
    if (!applied_) return;
    Transform& t = transform();
    if (t.localPosition() == shownPosition_) t.setLocalPosition(basePosition_);
    if (t.localRotation() == shownRotation_) t.setLocalRotation(baseRotation_);
    applied_ = false;
    offset_ = glm::vec3(0.0f);
}

void CameraShake::update() { restore(); }

void CameraShake::lateUpdate() {
    restore();
    if (!active_) return;
    const float dt = unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    elapsed_ += dt;
    if (elapsed_ >= length_) {
        active_ = false;
        return;
    }
    phase_ += dt * hz_;
    // A long frame may pass several points: at 25 Hz, 0.1 s adds 2.5, so two points are used up
    // and phase_ goes on from the remainder.
    while (phase_ >= 1.0f) {
        phase_ -= 1.0f;
        from_ = to_;
        rotFrom_ = rotTo_;
        to_ = randomInBall();
        rotTo_ = randomInBall();
    }
    const float k = decay(elapsed_, length_);
    Transform& t = transform();
    basePosition_ = t.localPosition();
    baseRotation_ = t.localRotation();
    offset_ = noise() * strength_ * k;
    const float s = phase_ * phase_ * (3.0f - 2.0f * phase_);
    const glm::vec3 tilt = glm::mix(rotFrom_, rotTo_, s) * rotStrength_ * k;
    t.setLocalPosition(basePosition_ + offset_);
    if (rotStrength_ > 0.0f) t.setLocalRotation(baseRotation_ * Transform::quatFromEuler(tilt));
    // Read back from the transform, because restore() compares for exact equality with what the
    // getters return.
    shownPosition_ = t.localPosition();
    shownRotation_ = t.localRotation();
    applied_ = true;
}

// active_ and elapsed_ stay as they are, so an unfinished shake goes on from the same moment once
// updates run again.
void CameraShake::onDisable() { restore(); }

} // namespace iw

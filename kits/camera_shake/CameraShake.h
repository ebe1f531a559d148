#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace iw {

// Shakes its object (a camera) with a smooth random offset that fades out over the duration,
// on top of wherever the object is put by others. The offset is taken off again before the
// next frame's updates, so followers and scripts always see the unshaken pose, and the object
// ends exactly where it would have been without the shake. Others should set the pose
// absolutely (a follow camera does); a relative nudge made before this component's update is
// taken as the new pose.
class CameraShake : public Component {
public:
    float intensity = 0.1f;       // metres of offset when a shake starts
    float duration = 0.5f;        // seconds
    float frequency = 25.0f;      // new directions per second
    float rotationIntensity = 0;  // degrees of tilt when a shake starts
    bool unscaledTime = false;

    // Starts a shake with the fields' values; one already running keeps the stronger remainder.
    void shake();
    void shake(float strength, float seconds);
    void shake(float strength, float seconds, float hz);
    void stop();
    bool isShaking() const { return active_; }
    glm::vec3 currentOffset() const { return applied_ ? offset_ : glm::vec3(0.0f); }

    void Shake() { shake(); }
    void ShakeWith(float strength, float seconds) { shake(strength, seconds); }
    void Stop() { stop(); }

protected:
    void update() override;
    void lateUpdate() override;
    void onDisable() override;

private:
    void restore();
    glm::vec3 noise() const;

    bool active_ = false;
    bool applied_ = false;
    float strength_ = 0;
    float rotStrength_ = 0;
    float length_ = 0;
    float hz_ = 25;
    float elapsed_ = 0;
    float phase_ = 0;        // position between two random points, 0..1
    glm::vec3 from_{0.0f}, to_{0.0f};
    glm::vec3 rotFrom_{0.0f}, rotTo_{0.0f};
    glm::vec3 offset_{0.0f};
    glm::vec3 basePosition_{0.0f};
    glm::quat baseRotation_{1, 0, 0, 0};
    glm::vec3 shownPosition_{0.0f};
    glm::quat shownRotation_{1, 0, 0, 0};
};

} // namespace iw

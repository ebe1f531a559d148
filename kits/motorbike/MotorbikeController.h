#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace iw {
class CharacterMotor;
}

namespace iw::kits {

// An arcade motorbike on the CharacterMotor of its object: throttle and steering from two input
// axes, speed that builds up and coasts down, steering that needs speed and reverses when
// backing up, gravity that keeps it on the ground, and walls that stop it (it slides along them
// and loses the speed it cannot keep). The body leans into turns and the wheels spin with the
// distance covered; both are looks only.
class MotorbikeController : public Component {
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    bool useInput = true; // false: the game sets throttle and steer itself
    bool parked = false;  // held still whatever the throttle (waiting for a passenger)
    float throttle = 0.0f; // -1 (brake / reverse) .. 1
    float steer = 0.0f;    // -1 left .. 1 right

    float maxSpeed = 28.0f;     // m/s forward
    float reverseSpeed = 6.0f;  // m/s backward
    float acceleration = 9.0f;  // m/s² at full throttle
    float braking = 20.0f;      // m/s² when the throttle opposes the motion
    float coastDrag = 3.0f;     // m/s² with the throttle released
    float turnRate = 80.0f;     // degrees per second at full steer, once fast enough
    float turnFullSpeed = 6.0f; // speed (m/s) from which steering has full effect
    float maxLean = 28.0f;      // degrees
    float leanResponse = 6.0f;  // 1/s
    float wheelRadius = 0.5f;   // metres

    Ref<GameObject> leanBody;   // the part that leans (the frame and rider)
    Ref<GameObject> frontWheel; // spun about their local X axis
    Ref<GameObject> rearWheel;

    float speed() const { return speed_; }
    float lean() const { return lean_; }
    float wheelAngle() const { return wheelAngle_; }
    bool grounded() const;
    // Stops at once (after a teleport or a conversion).
    void Stop();
    // Stands the bike still at a place, facing the way `rotation` faces (a start or pick-up point).
    void PlaceAt(const glm::vec3& position, const glm::quat& rotation);
    // Holds it still whatever the throttle (waiting for a passenger), or lets it ride again.
    void Park(bool on) { parked = on; }

protected:
    void awake() override;
    void onEnable() override;
    void update() override;

private:
    CharacterMotor* motor_ = nullptr;
    float speed_ = 0.0f;
    float fallSpeed_ = 0.0f;
    float lean_ = 0.0f;
    float heading_ = 0.0f; // degrees about Y
    float wheelAngle_ = 0.0f;
};

} // namespace iw::kits

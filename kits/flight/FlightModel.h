#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace iw {
class Rigidbody;
}

namespace iw::kits {

// Arcade flight of an aircraft that never stalls: it always flies along its nose at the speed
// its throttle asks for. Inputs are held until changed:
//   Move(x, y)      x rolls (positive banks right), y pitches (positive lowers the nose);
//   Turn(t)         yaws (positive turns right);
//   ChangeSpeed(s)  opens (positive) or closes the throttle over time.
// Forward speed = speed × speedScale × (1 + throttle). Banking also turns the aircraft.
// With simple control the stick sets the bank and pitch (full stick: maxBank, maxPitch) and
// they level out when it is let go; without it the stick sets roll and pitch rates. Direct
// velocity sets the speed at once instead of accelerating toward it.
//
// The aircraft moves its Rigidbody (no gravity, rotation frozen against contacts); while the
// body is kinematic it holds still, which is how a hover is made. A collision at crashSpeed or
// more (against anything not tagged with one of `ignoreTags`) is a crash: the model stops
// steering, gravity takes the wreck, `onCrash` is called and, when collisionDamage > 0, the
// damage intake on the object takes that much with no killer.
class FlightModel : public Component {
public:
    float speed = 5.0f;
    float speedScale = 8.0f;     // metres per second per unit of speed
    float minThrottle = -0.5f;
    float maxThrottle = 1.0f;
    float throttleRate = 0.8f;   // per second at full speed-change input
    float acceleration = 25.0f;  // m/s² toward the wanted speed without direct velocity
    float pitchRate = 55.0f;     // degrees per second
    float rollRate = 120.0f;
    float yawRate = 40.0f;
    float bankTurnRate = 50.0f;  // extra yaw at a 90 degree bank
    float maxBank = 60.0f;
    float maxPitch = 70.0f;
    float levelRate = 45.0f;     // simple control: degrees per second back to level
    float minAltitude = 0.0f;    // > 0: below this height over y = 0 the nose comes up to level
    bool simpleControl = true;
    bool directVelocity = false;

    // Tilt steering: the device's x reading (minus the calibrated rest value) adds to the pitch
    // input, its y reading to the roll input.
    bool tiltControl = false;
    float tiltSensitivity = 2.0f;
    float initialAccelVal = 0.0f;

    float crashSpeed = 6.0f;
    float collisionDamage = 0.0f;
    std::vector<std::string> ignoreTags;
    Binding onCrash;

    // Current inputs (kept for the state dump and scene scripts).
    float inputX = 0.0f;
    float inputY = 0.0f;
    float turnInput = 0.0f;
    float speedInput = 0.0f;

    void Move(float x, float y);
    void Turn(float t) { turnInput = t; }
    void ChangeSpeed(float s) { speedInput = s; }
    void SetSimpleControl(bool on) { simpleControl = on; }
    void SetDirectVelocity(bool on) { directVelocity = on; }
    void SetSpeed(float s) { speed = s; }
    void SetInitialAccelValue(float value) { initialAccelVal = value; }

    float throttle() const { return throttle_; }
    float forwardSpeed() const { return forwardSpeed_; }
    float wantedSpeed() const;
    bool crashed() const { return crashed_; }
    // Heading, pitch (positive nose down) and bank (positive right), degrees.
    glm::vec3 attitude() const { return {pitch_, yaw_, bank_}; }
    // Puts the aircraft level on a heading, at rest (level starts).
    void resetAttitude();

protected:
    void awake() override;
    void fixedUpdate() override;
    void onCollisionEnter(const Collision& c) override;

private:
    Rigidbody* body() const;
    glm::vec2 stick() const;
    void steer(float dt);

    float pitch_ = 0.0f, yaw_ = 0.0f, bank_ = 0.0f;
    float throttle_ = 0.0f;
    float forwardSpeed_ = 0.0f;
    bool crashed_ = false;
};

} // namespace iw::kits

#pragma once
#include "engine/core/Component.h"

#include <string>

namespace iw {
class CharacterMotor;
}

namespace iw::kits {

// The bike in the air: it hovers, flies ahead at forwardSpeed (which the game sets: 0 hovers
// in place, a landing zone slows it, a boost speeds it up), turns with the horizontal axis or
// the device's tilt, climbs and dives gently with the vertical axis, and banks and pitches its
// model to show it. With a CharacterMotor on its object it slides along buildings instead of
// passing through them. It never sinks below minHeight.
class FlyingBikeController : public Component {
public:
    float forwardSpeed = 20.0f; // m/s wanted; the flown speed follows it smoothly
    std::string horizontalAxis = "PlaneHorizontal";
    std::string verticalAxis = "PlaneVertical";
    bool useInput = true;
    bool useTilt = true;
    float tiltSensitivity = 1.5f; // steer per g of sideways tilt
    float steer = 0.0f;           // -1..1, read from the axes when useInput
    float climb = 0.0f;           // -1..1

    float speedResponse = 1.5f; // 1/s: how fast the flown speed reaches forwardSpeed
    float turnRate = 65.0f;     // degrees per second at full steer
    float climbRate = 6.0f;     // m/s at full stick
    float maxBank = 30.0f;      // degrees
    float maxPitch = 12.0f;
    float attitudeResponse = 4.0f;
    float hoverAmplitude = 0.12f; // metres of bobbing
    float hoverFrequency = 0.8f;  // bobs per second
    float minHeight = 1.0f;       // lowest world height of the object's origin
    Ref<GameObject> model;        // banked and pitched; the object itself only turns about Y

    float currentSpeed() const { return speed_; }
    float bank() const { return bank_; }
    void SetForwardSpeed(float speed) { forwardSpeed = speed; }

protected:
    void awake() override;
    void onEnable() override;
    void update() override;

private:
    CharacterMotor* motor_ = nullptr;
    float speed_ = 0.0f;
    float heading_ = 0.0f;
    float bank_ = 0.0f;
    float pitch_ = 0.0f;
    float bobTime_ = 0.0f;
    float bobShown_ = 0.0f;
};

} // namespace iw::kits

/*
 * Flies an aircraft from held inputs by keeping yaw, pitch and bank as angles and building
 * rotation and velocity anew from them on each fixed step. steer turns the inputs into angles and
 * throttle; fixedUpdate then drives the Rigidbody, or the transform when no body is in the world.
 * The stored angles rule, not the object's rotation, so code that turns the aircraft directly must
 * call resetAttitude afterwards or the next step undoes the turn. A hard enough collision ends the
 * steering, and nothing here clears crashed_ again.
 */
#include "kits/flight/FlightModel.h"
#include "kits/flight/DamageIntake.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace iw::kits {

static const auto reg = registerComponent<FlightModel>("FlightModel", [](TypeBuilder<FlightModel>& t) {
    using F = FlightModel;
    t.field("speed", &F::speed)
        .field("speedScale", &F::speedScale)
        .field("minThrottle", &F::minThrottle)
        .field("maxThrottle", &F::maxThrottle)
        .field("throttleRate", &F::throttleRate)
        .field("acceleration", &F::acceleration)
        .field("pitchRate", &F::pitchRate)
        .field("rollRate", &F::rollRate)
        .field("yawRate", &F::yawRate)
        .field("bankTurnRate", &F::bankTurnRate)
        .field("maxBank", &F::maxBank)
        .field("maxPitch", &F::maxPitch)
        .field("levelRate", &F::levelRate)
        .field("minAltitude", &F::minAltitude)
        .field("simpleControl", &F::simpleControl)
        .field("directVelocity", &F::directVelocity)
        .field("tiltControl", &F::tiltControl)
        .field("tiltSensitivity", &F::tiltSensitivity)
        .field("initialAccelVal", &F::initialAccelVal)
        .field("crashSpeed", &F::crashSpeed)
        .field("collisionDamage", &F::collisionDamage)
        .field("ignoreTags", &F::ignoreTags)
        .field("onCrash", &F::onCrash)
        .field("inputX", &F::inputX)
        .field("inputY", &F::inputY)
        .field("turnInput", &F::turnInput)
        .field("speedInput", &F::speedInput)
        .op("Move", &F::Move)
        .op("Turn", &F::Turn)
        .op("ChangeSpeed", &F::ChangeSpeed)
        .op("SetSimpleControl", &F::SetSimpleControl)
        .op("SetDirectVelocity", &F::SetDirectVelocity)
        .op("SetSpeed", &F::SetSpeed)
        .op("SetInitialAccelValue", &F::SetInitialAccelValue);
});

namespace {
float approach(float from, float to, float step) {
    // Stops at the goal instead of overshooting: from 10 toward 12 with a step of 5 gives 12.
    return from < to ? std::min(from + step, to) : std::max(from - step, to);
}
} // namespace

void FlightModel::awake() {
    resetAttitude();
    if (Rigidbody* rb = body()) {
        rb->useGravity = false;
        rb->freezeRotation(true);
    }
}

// Takes the heading from the nose's horizontal direction: 0 degrees along +Z, 90 along +X.
// Throttle and held inputs are kept.
void FlightModel::resetAttitude() {
    const glm::vec3 f = transform().forward();
    yaw_ = glm::degrees(std::atan2(f.x, f.z));
    pitch_ = 0.0f;
    bank_ = 0.0f;
    forwardSpeed_ = 0.0f;
}

Rigidbody* FlightModel::body() const { return getComponent<Rigidbody>(); }

void FlightModel::Move(float x, float y) {
    inputX = std::clamp(x, -1.0f, 1.0f);
    inputY = std::clamp(y, -1.0f, 1.0f);
}

float FlightModel::wantedSpeed() const { return speed * speedScale * (1.0f + throttle_); }

glm::vec2 FlightModel::stick() const {
    glm::vec2 s(inputX, inputY);
    if (tiltControl) {
        const glm::vec3 a = Input::acceleration();
        s.x += a.y * tiltSensitivity;
        s.y += (a.x - initialAccelVal) * tiltSensitivity;
    }
    // Clamped after the sum, so stick and tilt together never ask for more than full deflection.
    return glm::clamp(s, glm::vec2(-1.0f), glm::vec2(1.0f));
}

void FlightModel::steer(float dt) {
    const glm::vec2 s = stick();
    if (simpleControl) {
        // The stick asks for an attitude, not a rate: a little stick is a gentle climb.
        bank_ = approach(bank_, s.x * maxBank, (s.x != 0.0f ? rollRate : levelRate) * dt);
        // A released stick levels at levelRate: 30 degrees of pitch take about 0.67 s at 45
        // degrees per second.
        pitch_ = approach(pitch_, s.y * maxPitch, (s.y != 0.0f ? pitchRate : levelRate) * dt);
    } else {
        // Here the stick adds to the angles, so the attitude stays where it was when the stick is
        // let go.
        bank_ += s.x * rollRate * dt;
        pitch_ += s.y * pitchRate * dt;
    }
    bank_ = std::clamp(bank_, -maxBank, maxBank);
    // Enemy fighters use it to stay out of the street; the player's jet can fly into it.
    if (minAltitude > 0.0f && transform().position().y < minAltitude && pitch_ > 0.0f) pitch_ = 0.0f;
    pitch_ = std::clamp(pitch_, -maxPitch, maxPitch);
    // The sine makes a steeper bank turn harder: 60 degrees adds about 43 degrees per second at
    // the default bankTurnRate, on top of the turn input.
    yaw_ += (std::clamp(turnInput, -1.0f, 1.0f) * yawRate + std::sin(glm::radians(bank_)) * bankTurnRate) * dt;
    // Wraps to -180 to 180, so 190 becomes -170 and long circling does not cost the float its
    // precision.
    yaw_ = std::remainder(yaw_, 360.0f);

    const float s2 = std::clamp(speedInput, -1.0f, 1.0f);
    // Without input the throttle drifts back to 0 at half the rate: from 1 that takes 2.5 s at the
    // default 0.8.
    throttle_ = s2 != 0.0f ? throttle_ + s2 * throttleRate * dt : approach(throttle_, 0.0f, 0.5f * throttleRate * dt);
    throttle_ = std::clamp(throttle_, minThrottle, maxThrottle);
}

void FlightModel::fixedUpdate() {
    // After a crash the physics alone moves the wreck.
    if (crashed_) return;
    Rigidbody* rb = body();
    // A kinematic body hovers where it is.
    if (rb && rb->isKinematic) {
        // Zeroed so that leaving the hover accelerates from rest, unless directVelocity is on. The
        // angles are kept, so the old heading resumes.
        forwardSpeed_ = 0.0f;
        return;
    }
    const float dt = Time::deltaTime();
    steer(dt);
    const float wanted = wantedSpeed();
    // With the default 25 m/s², reaching 40 m/s from rest takes 1.6 s.
    forwardSpeed_ = directVelocity ? wanted : approach(forwardSpeed_, wanted, acceleration * dt);

    // Bank is a roll to the right, which is a negative turn about the forward axis.
    const glm::quat rotation = Transform::quatFromEuler({pitch_, yaw_, -bank_});
    const glm::vec3 velocity = rotation * glm::vec3(0, 0, forwardSpeed_);
    if (rb && rb->inWorld()) {
        rb->moveRotation(rotation);
        rb->setVelocity(velocity);
    } else {
        // No simulated body will carry the velocity onward here, so the position is advanced by
        // hand.
        transform().setRotation(rotation);
        transform().setPosition(transform().position() + velocity * dt);
    }
}

void FlightModel::onCollisionEnter(const Collision& c) {
    if (crashed_ || !c.gameObject) return;
    for (const std::string& tag : ignoreTags)
        if (c.gameObject->compareTag(tag)) return;
    // The speed is relative, so being rammed counts as much as ramming; softer contacts leave the
    // aircraft flying.
    if (glm::length(c.relativeVelocity) < crashSpeed) return;
    // Set before the callback and the damage, so further contacts of the same wreck do not report
    // a second crash.
    crashed_ = true;
    forwardSpeed_ = 0.0f;
    if (Rigidbody* rb = body()) {
        rb->useGravity = true;
        rb->freezeRotation(false);
    }
    log::info("{} crashed into {}", gameObject().path(), c.gameObject->path());
    onCrash.invoke();
    if (collisionDamage > 0.0f)
        if (DamageIntake* d = DamageIntake::of(gameObject())) d->ApplyDamage(collisionDamage, nullptr);
}

} // namespace iw::kits

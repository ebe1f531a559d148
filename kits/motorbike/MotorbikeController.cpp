/*
 * Drives a bike from throttle and steer: each update settles the speed first, then the heading
 * that depends on it, then moves along the new forward with gravity added. The CharacterMotor's
 * result feeds back, since side contact can lower speed_ and ground contact clears fallSpeed_.
 * Lean and wheel spin are computed last from the resulting speed and do not affect the motion.
 * heading_ is the source of the object's rotation and is written over it on each running update,
 * so turn the bike through PlaceAt() or by enabling it again, both of which set heading_.
 */
#include "kits/motorbike/MotorbikeController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace iw::kits {

using B = MotorbikeController;
static const auto reg = registerComponent<MotorbikeController>("MotorbikeController", [](TypeBuilder<MotorbikeController>& t) {
    t.field("horizontalAxis", &B::horizontalAxis)
        .field("verticalAxis", &B::verticalAxis)
        .field("parked", &B::parked)
        .field("useInput", &B::useInput)
        .field("throttle", &B::throttle)
        .field("steer", &B::steer)
        .field("maxSpeed", &B::maxSpeed)
        .field("reverseSpeed", &B::reverseSpeed)
        .field("acceleration", &B::acceleration)
        .field("braking", &B::braking)
        .field("coastDrag", &B::coastDrag)
        .field("turnRate", &B::turnRate)
        .field("turnFullSpeed", &B::turnFullSpeed)
        .field("maxLean", &B::maxLean)
        .field("leanResponse", &B::leanResponse)
        .field("wheelRadius", &B::wheelRadius)
        .field("leanBody", &B::leanBody)
        .field("frontWheel", &B::frontWheel)
        .field("rearWheel", &B::rearWheel);
    t.op("Stop", &B::Stop);
});

namespace {
// Moves value towards target by at most step and never past it: 5 towards 0 in steps of 3 gives 2,
// then 0. The step must not be negative.
float approach(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}
} // namespace

void MotorbikeController::awake() { motor_ = getComponent<CharacterMotor>(); }

// A bike that was put away and brought out again starts standing still where it was put.
void MotorbikeController::onEnable() {
    speed_ = 0.0f;
    fallSpeed_ = 0.0f;
    const glm::vec3 f = transform().forward();
    heading_ = glm::degrees(std::atan2(f.x, f.z));
    if (motor_) motor_->teleport(transform().position());
}

// Reports the motor's latest ground contact; without a motor the bike never counts as grounded.
bool MotorbikeController::grounded() const { return motor_ && motor_->isGrounded(); }

// Clears the controls as well, but with useInput on the next update reads them again, so a held
// throttle sets off at once. Parking is what holds the bike. The lean is left to ease upright by
// itself.
void MotorbikeController::Stop() {
    speed_ = 0.0f;
    fallSpeed_ = 0.0f;
    throttle = steer = 0.0f;
}

void MotorbikeController::PlaceAt(const glm::vec3& position, const glm::quat& rotation) {
    Stop();
    // Only the yaw of the rotation is kept; any pitch or roll in it is dropped, as the object
    // stands upright.
    glm::vec3 f = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    heading_ = glm::degrees(std::atan2(f.x, f.z));
    transform().setPosition(position);
    transform().setEulerAngles({0.0f, heading_, 0.0f});
    // The motor is told of the jump as well, so that it carries on from the new place.
    if (motor_) motor_->teleport(position);
}

void MotorbikeController::update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    if (useInput) {
        throttle = Input::getAxis(verticalAxis);
        steer = Input::getAxis(horizontalAxis);
    }
    const float gas = parked ? 0.0f : std::clamp(throttle, -1.0f, 1.0f);
    const float turn = parked ? 0.0f : std::clamp(steer, -1.0f, 1.0f);
    // Parking removes the speed outright instead of letting it coast down, and with no speed there
    // is no steering either.
    if (parked) speed_ = 0.0f;

    // Throttle against the motion brakes first, then reverses.
    if (gas > 0.0f) speed_ = speed_ < 0.0f ? approach(speed_, 0.0f, braking * dt) : approach(speed_, maxSpeed * gas, acceleration * dt);
    else if (gas < 0.0f) speed_ = speed_ > 0.0f ? approach(speed_, 0.0f, braking * dt) : approach(speed_, -reverseSpeed * -gas, acceleration * dt);
    else speed_ = approach(speed_, 0.0f, coastDrag * dt);

    // A standing bike does not turn on the spot; backing up turns the other way.
    const float grip = std::clamp(std::abs(speed_) / std::max(turnFullSpeed, 0.01f), 0.0f, 1.0f);
    // At half of turnFullSpeed the grip is 0.5, so full steer turns at 40 of the 80 degrees per
    // second.
    const float yaw = turn * turnRate * grip * dt * (speed_ < 0.0f ? -1.0f : 1.0f);
    Transform& t = transform();
    heading_ += yaw;
    t.setEulerAngles({0.0f, heading_, 0.0f});
    const glm::vec3 forward = t.forward();

    const float g = PhysicsWorld::instance() ? PhysicsWorld::instance()->gravity().y : -9.81f;
    // On the ground the fall speed restarts at one frame's worth of gravity, a slight push down
    // that keeps the motor in contact without building up. In the air it adds up from frame to
    // frame.
    fallSpeed_ = grounded() ? g * dt : fallSpeed_ + g * dt;
    glm::vec3 delta = forward * (speed_ * dt) + glm::vec3(0.0f, fallSpeed_ * dt, 0.0f);
    if (motor_) {
        motor_->move(delta);
        // A wall takes the part of the speed the bike could not keep.
        if (motor_->collisionFlags() & CharacterMotor::Sides) {
            // Only the part of the real motion along the heading counts: meeting a wall at 30
            // degrees with 20 m/s and sliding on at 17.3 leaves 15. The comparison below lets a
            // contact lower the speed but never raise it.
            const float kept = glm::dot(motor_->velocity(), forward);
            if (std::abs(kept) < std::abs(speed_)) speed_ = kept;
        }
        if (motor_->isGrounded()) fallSpeed_ = 0.0f;
    } else {
        delta.y = 0.0f; // nothing to stand on: stays at its height
        t.setPosition(t.position() + delta);
    }

    // The lean is full from half of maxSpeed: with the defaults, full right steer at 7 m/s aims
    // for -14 degrees and from 14 m/s for -28.
    const float leanTarget = -turn * maxLean * std::clamp(std::abs(speed_) / std::max(maxSpeed * 0.5f, 0.01f), 0.0f, 1.0f);
    lean_ += (leanTarget - lean_) * (1.0f - std::exp(-leanResponse * dt));
    if (GameObject* body = leanBody.get()) {
        glm::vec3 be = body->transform().localEulerAngles();
        // Only the roll is replaced, so the part keeps the pitch and yaw it was given.
        body->transform().setLocalEulerAngles({be.x, be.y, lean_});
    }
    // Distance over radius is the angle in radians: 0.56 m on a 0.5 m wheel is 1.12, or about 64
    // degrees. Reversing makes it negative and spins the wheels back.
    wheelAngle_ = std::fmod(wheelAngle_ + glm::degrees(speed_ * dt / std::max(wheelRadius, 0.01f)), 360.0f);
    for (GameObject* wheel : {frontWheel.get(), rearWheel.get()})
        if (wheel) wheel->transform().setLocalEulerAngles({wheelAngle_, 0.0f, 0.0f});
}

} // namespace iw::kits

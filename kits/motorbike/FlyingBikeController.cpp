/*
 * Flies a bike by turning steer and climb into a heading and one displacement per frame, which
 * goes to the CharacterMotor if there is one and straight to the transform otherwise. The object
 * itself only yaws, so its forward stays level and climbing comes from the vertical term alone;
 * bank and pitch go to the separate model. Speed, bank and pitch ease exponentially towards their
 * targets, and onEnable() resets them and takes the heading from the object's current facing.
 */
#include "kits/motorbike/FlyingBikeController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMotor.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace iw::kits {

using F = FlyingBikeController;
static const auto reg = registerComponent<FlyingBikeController>("FlyingBikeController", [](TypeBuilder<FlyingBikeController>& t) {
    t.field("forwardSpeed", &F::forwardSpeed)
        .field("horizontalAxis", &F::horizontalAxis)
        .field("verticalAxis", &F::verticalAxis)
        .field("useInput", &F::useInput)
        .field("useTilt", &F::useTilt)
        .field("tiltSensitivity", &F::tiltSensitivity)
        .field("steer", &F::steer)
        .field("climb", &F::climb)
        .field("speedResponse", &F::speedResponse)
        .field("turnRate", &F::turnRate)
        .field("climbRate", &F::climbRate)
        .field("maxBank", &F::maxBank)
        .field("maxPitch", &F::maxPitch)
        .field("attitudeResponse", &F::attitudeResponse)
        .field("hoverAmplitude", &F::hoverAmplitude)
        .field("hoverFrequency", &F::hoverFrequency)
        .field("minHeight", &F::minHeight)
        .field("model", &F::model);
    t.op("SetForwardSpeed", &F::SetForwardSpeed);
});

void FlyingBikeController::awake() { motor_ = getComponent<CharacterMotor>(); }

// Brought out after a take-off: it starts from a hover where it was put, facing its way.
void FlyingBikeController::onEnable() {
    speed_ = 0.0f;
    bank_ = pitch_ = 0.0f;
    bobShown_ = 0.0f;
    const glm::vec3 f = transform().forward();
    heading_ = glm::degrees(std::atan2(f.x, f.z));
    if (motor_) motor_->teleport(transform().position());
}

void FlyingBikeController::update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    if (useInput) {
        // With useInput on, values the game wrote to steer and climb are overwritten here on each
        // update that has time to run.
        steer = Input::getAxis(horizontalAxis);
        if (useTilt) steer += Input::acceleration().x * tiltSensitivity;
        climb = Input::getAxis(verticalAxis);
    }
    // Axis and tilt add up and may pass 1, so the sum is limited here while the public field keeps
    // the raw value.
    const float turn = std::clamp(steer, -1.0f, 1.0f);
    const float rise = std::clamp(climb, -1.0f, 1.0f);

    // Closes a share of the gap that depends on elapsed time, not on the number of frames: at a
    // response of 1.5, a standing bike asked for 20 m/s flies about 15.5 after one second.
    speed_ += (forwardSpeed - speed_) * (1.0f - std::exp(-speedResponse * dt));
    heading_ = std::fmod(heading_ + turn * turnRate * dt, 360.0f);
    Transform& t = transform();
    t.setEulerAngles({0.0f, heading_, 0.0f});

    // The bob is added as a change of height so that others may move the bike up and down too.
    bobTime_ += dt;
    const float bob = hoverAmplitude * std::sin(bobTime_ * hoverFrequency * glm::two_pi<float>());
    glm::vec3 delta = t.forward() * (speed_ * dt) + glm::vec3(0.0f, rise * climbRate * dt + (bob - bobShown_), 0.0f);
    bobShown_ = bob;
    const glm::vec3 from = t.position();
    // Shortens the drop to end on the floor: at height 1.1 with a floor of 1.0, a fall of 0.3
    // becomes 0.1. A bike already below the floor is lifted to it in one step.
    if (from.y + delta.y < minHeight) delta.y = minHeight - from.y;
    if (motor_) motor_->move(delta);
    else t.setPosition(from + delta);

    const float k = 1.0f - std::exp(-attitudeResponse * dt);
    // Full right steer aims for -maxBank and full climb for -maxPitch; with the controls released
    // both ease back to level.
    bank_ += (-turn * maxBank - bank_) * k;
    pitch_ += (-rise * maxPitch - pitch_) * k;
    if (GameObject* m = model.get()) m->transform().setLocalEulerAngles({pitch_, 0.0f, bank_});
}

} // namespace iw::kits

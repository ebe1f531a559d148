#include "game/levels/ForkLiftDriver.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace iw::game {
namespace {
using D = ForkLiftDriver;

float approach(float from, float to, float step) {
    return from < to ? std::min(from + step, to) : std::max(from - step, to);
}
} // namespace

static const auto reg = registerComponent<D>("ForkLiftDriver", [](TypeBuilder<D>& t) {
    t.field("steerAxis", &D::steerAxis)
        .field("throttleAxis", &D::throttleAxis)
        .field("maxSpeed", &D::maxSpeed)
        .field("reverseSpeed", &D::reverseSpeed)
        .field("acceleration", &D::acceleration)
        .field("turnRate", &D::turnRate)
        .field("driver", &D::driver)
        .field("hiddenWhileDriving", &D::hiddenWhileDriving);
});

void ForkLiftDriver::start() {
    if (GameObject* d = driver.get()) d->setActive(false);
}

void ForkLiftDriver::update() {
    // The HUD brings its controls back when a dialog closes; the fork-lift has its own.
    for (const Ref<GameObject>& o : hiddenWhileDriving)
        if (GameObject* g = o.get(); g && g->activeSelf()) g->setActive(false);

    const float dt = static_cast<float>(Time::deltaTime());
    if (dt <= 0) return;
    const float throttle = std::clamp(Input::getAxis(throttleAxis), -1.0f, 1.0f);
    const float steer = std::clamp(Input::getAxis(steerAxis), -1.0f, 1.0f);
    const float target = throttle >= 0 ? throttle * maxSpeed : throttle * reverseSpeed;
    speed_ = approach(speed_, target, acceleration * dt);
    if (speed_ == 0) return;

    const float grip = maxSpeed > 0 ? std::clamp(speed_ / maxSpeed, -1.0f, 1.0f) : 0.0f;
    const glm::quat turn = Transform::quatFromEuler({0, steer * turnRate * grip * dt, 0});
    const glm::quat rotation = glm::normalize(transform().rotation() * turn);
    glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
    forward.y = 0;
    const glm::vec3 position = transform().position() + glm::normalize(forward) * speed_ * dt;
    if (Rigidbody* body = getComponent<Rigidbody>(); body && body->isKinematic && body->inWorld()) {
        body->movePosition(position);
        body->moveRotation(rotation);
    } else {
        transform().setPositionAndRotation(position, rotation);
    }
}

} // namespace iw::game

#include "kits/motorbike/BikeFollowCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace iw::kits {

static const auto reg = registerComponent<BikeFollowCamera>("BikeFollowCamera", [](TypeBuilder<BikeFollowCamera>& t) {
    t.field("target", &BikeFollowCamera::target)
        .field("distance", &BikeFollowCamera::distance)
        .field("height", &BikeFollowCamera::height)
        .field("lookHeight", &BikeFollowCamera::lookHeight)
        .field("lookAhead", &BikeFollowCamera::lookAhead)
        .field("positionDamping", &BikeFollowCamera::positionDamping)
        .field("rotationDamping", &BikeFollowCamera::rotationDamping);
    t.op("snap", &BikeFollowCamera::snap);
});

namespace {
float targetYaw(const Transform& t) {
    glm::vec3 f = t.forward();
    return std::atan2(f.x, f.z);
}

float wrapAngle(float a) {
    while (a > glm::pi<float>()) a -= glm::two_pi<float>();
    while (a < -glm::pi<float>()) a += glm::two_pi<float>();
    return a;
}

glm::vec3 restingPosition(const Transform& t, float yaw, float distance, float height) {
    return t.position() + glm::vec3(-std::sin(yaw) * distance, height, -std::cos(yaw) * distance);
}

glm::vec3 lookPoint(const Transform& t, float yaw, float ahead, float height) {
    return t.position() + glm::vec3(std::sin(yaw) * ahead, height, std::cos(yaw) * ahead);
}
} // namespace

void BikeFollowCamera::snap() {
    GameObject* g = target.get();
    if (!g) return;
    yaw_ = targetYaw(g->transform());
    transform().setPosition(restingPosition(g->transform(), yaw_, distance, height));
    transform().lookAt(lookPoint(g->transform(), yaw_, lookAhead, lookHeight));
    placed_ = true;
}

void BikeFollowCamera::lateUpdate() {
    GameObject* g = target.get();
    if (!g) {
        placed_ = false;
        return;
    }
    if (!placed_) {
        snap();
        return;
    }
    const float dt = Time::deltaTime();
    // Frame-rate independent smoothing.
    const float turn = 1.0f - std::exp(-rotationDamping * dt);
    const float follow = 1.0f - std::exp(-positionDamping * dt);
    yaw_ += wrapAngle(targetYaw(g->transform()) - yaw_) * turn;
    const glm::vec3 wanted = restingPosition(g->transform(), yaw_, distance, height);
    transform().setPosition(glm::mix(transform().position(), wanted, follow));
    transform().lookAt(lookPoint(g->transform(), yaw_, lookAhead, lookHeight));
}

} // namespace iw::kits

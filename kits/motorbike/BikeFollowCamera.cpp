/*
 * Keeps a camera behind and above a target by easing its yaw and position from frame to frame,
 * then aiming it at a point ahead of the target. snap() sets yaw_ and the pose outright, and
 * lateUpdate() uses it for the first frame that has a target; later frames ease on from the pose
 * and yaw_ already held. Both routes derive the resting spot from yaw_, pass the position through
 * clear() and call lookAt last, because the aim depends on where the camera ended up.
 */
#include "kits/motorbike/BikeFollowCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

#include <algorithm>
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
        .field("rotationDamping", &BikeFollowCamera::rotationDamping)
        .field("collisionMargin", &BikeFollowCamera::collisionMargin)
        .field("collisionLayers", &BikeFollowCamera::collisionLayers);
    t.op("snap", &BikeFollowCamera::snap);
});

namespace {
float targetYaw(const Transform& t) {
    glm::vec3 f = t.forward();
    return std::atan2(f.x, f.z);
}

// Brings a difference of angles into -pi..pi so that the camera turns the short way: from 170 to
// -170 degrees the raw difference is -340, which becomes 20.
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

// The spot short of the first wall on the line from above the rider out to where the camera
// wants to be; the rider's own colliders never count.
glm::vec3 BikeFollowCamera::clear(const Transform& t, const glm::vec3& wanted) const {
    if (collisionMargin <= 0.0f) return wanted;
    const glm::vec3 from = t.position() + glm::vec3(0, lookHeight, 0);
    const glm::vec3 d = wanted - from;
    const float length = glm::length(d);
    // So short a line gives no usable direction, and the divisions by length below need one.
    if (length < 1e-3f) return wanted;
    // The ray runs collisionMargin past the wanted spot, so a wall just behind it counts too. The
    // first hit that is not the rider's own decides, which relies on the hits coming nearest
    // first.
    for (const RaycastHit& hit : Physics::raycastAll(from, d / length, length + collisionMargin, collisionLayers)) {
        if (hit.collider && hit.collider->transform().isChildOf(t)) continue;
        // With a margin of 0.3, a wall 4 m along the ray puts the camera 3.7 m along it.
        return from + d / length * std::max(hit.distance - collisionMargin, 0.5f);
    }
    return wanted;
}

void BikeFollowCamera::snap() {
    GameObject* g = target.get();
    if (!g) return;
    yaw_ = targetYaw(g->transform());
    transform().setPosition(clear(g->transform(), restingPosition(g->transform(), yaw_, distance, height)));
    transform().lookAt(lookPoint(g->transform(), yaw_, lookAhead, lookHeight));
    placed_ = true;
}

void BikeFollowCamera::lateUpdate() {
    GameObject* g = target.get();
    if (!g) {
        // After a gap without a target the next one is snapped to. Swapping one target directly
        // for another eases across unless snap() is called.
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
    // Pulled in at once before a wall, so none is ever seen through; the easing is for the open.
    transform().setPosition(clear(g->transform(), glm::mix(transform().position(), wanted, follow)));
    transform().lookAt(lookPoint(g->transform(), yaw_, lookAhead, lookHeight));
}

} // namespace iw::kits

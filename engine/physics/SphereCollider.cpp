/*
 * Registers the collider's radius as a field and builds its Bullet sphere.
 */
#include "engine/physics/SphereCollider.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>

namespace iw {

static const auto reg = registerComponent<SphereCollider>("SphereCollider", [](TypeBuilder<SphereCollider>& t) {
    t.base("Collider").field("radius", &SphereCollider::radius);
});

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const glm::vec3& scale) const {
    float s = std::max({scale.x, scale.y, scale.z});
    // A radius of 0.5 at scale (1, 2, 3) gives 1.5; the floor keeps a zero radius from making a
    // zero-sized sphere.
    return std::make_unique<btSphereShape>(std::max(std::abs(radius) * s, 1e-4f));
}

} // namespace iw

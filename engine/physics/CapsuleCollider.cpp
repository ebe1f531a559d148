/*
 * Builds Bullet capsules along a chosen axis from a radius, a whole height and a scale.
 */
#include "engine/physics/CapsuleCollider.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>

namespace iw {

static const auto reg = registerComponent<CapsuleCollider>("CapsuleCollider", [](TypeBuilder<CapsuleCollider>& t) {
    t.base("Collider")
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
});

std::unique_ptr<btCollisionShape> CapsuleCollider::capsuleShape(float radius, float height, int direction, const glm::vec3& scale) {
    // Keeps the index into scale valid; a direction of 5 is taken as 2, the Z axis.
    int axis = std::clamp(direction, 0, 2);
    // A capsule's cross-section is round, so the larger of the two scales across the axis sets the
    // radius. Radius 0.5, height 2, direction 1 and scale (1,3,2) give r = 1 and a cylinder of 2 *
    // 3 - 2 = 4.
    float across = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) across = std::max(across, scale[i]);
    float r = std::max(std::abs(radius) * across, 1e-4f);
    // The caps belong to the height; a capsule shorter than its width is a sphere.
    float cylinder = std::max(std::abs(height) * scale[axis] - 2.0f * r, 0.0f);
    switch (axis) {
    case 0: return std::make_unique<btCapsuleShapeX>(r, cylinder);
    case 2: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    // Bullet's plain capsule stands along Y.
    default: return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const glm::vec3& scale) const {
    return capsuleShape(radius, height, direction, scale);
}

} // namespace iw

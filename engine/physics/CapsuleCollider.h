#pragma once
#include "engine/physics/Collider.h"

namespace iw {

// `height` is the whole length, caps included; `direction` is the axis: 0 X, 1 Y, 2 Z.
class CapsuleCollider : public Collider {
public:
    ShapeField<float> radius{this, 0.5f};
    ShapeField<float> height{this, 2.0f};
    ShapeField<int> direction{this, 1};

    // Shared with the character capsule.
    static std::unique_ptr<btCollisionShape> capsuleShape(float radius, float height, int direction, const glm::vec3& scale);

protected:
    ShapeKey shapeKey() const override { return {radius, height, static_cast<float>(direction.get()), 0, 0, 0}; }
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
};

} // namespace iw

#pragma once
#include "engine/physics/Collider.h"

namespace iw {

// Scales with the largest axis of the object's scale, so it stays a sphere.
class SphereCollider : public Collider {
public:
    ShapeField<float> radius{this, 0.5f};

protected:
    ShapeKey shapeKey() const override { return {radius, 0, 0, 0, 0, 0}; }
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
};

} // namespace iw

/*
 * Describes a box by its full edge lengths, and uses those three numbers as its shape key.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace iw {

class BoxCollider : public Collider {
public:
    ShapeField<glm::vec3> size{this, glm::vec3(1.0f)};

protected:
    ShapeKey shapeKey() const override { return {size->x, size->y, size->z, 0, 0, 0}; }
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
};

} // namespace iw

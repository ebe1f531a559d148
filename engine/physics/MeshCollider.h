#pragma once
#include "engine/physics/Collider.h"

#include <vector>

namespace iw {

// A static triangle mesh (ground, ramps, buildings). It never joins a dynamic body; under a
// Rigidbody it moves as a kinematic object. Triangles are index triples into `vertices`.
class MeshCollider : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;

    std::vector<glm::vec3> vertices;
    std::vector<int> triangles;

    // Replaces the mesh; takes effect at the next physics step or query.
    void setMesh(std::vector<glm::vec3> vertices, std::vector<int> triangles);
    size_t triangleCount() const { return triangles.size() / 3; }

    struct MeshData;

protected:
    ShapeKey shapeKey() const override;
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
    bool standaloneOnly() const override { return true; }
    // The vertex lists are plain vectors that code may edit in place.
    bool reportsChanges() const override { return false; }

private:
    uint32_t version_ = 0;
};

} // namespace iw

#pragma once
#include "engine/render/Mesh.h"

#include <array>
#include <glm/glm.hpp>

namespace iw {

// The six planes of a view volume, taken from a view-projection matrix (clip z from -w to w).
class Frustum {
public:
    explicit Frustum(const glm::mat4& viewProj);
    // False only when the box lies wholly outside one plane (conservative near corners).
    bool intersects(const Bounds& b) const;
    bool contains(const glm::vec3& p) const;

private:
    std::array<glm::vec4, 6> planes_; // inside where dot(plane.xyz, p) + plane.w >= 0
};

} // namespace iw

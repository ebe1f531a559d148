/*
 * Extracts six inward-facing planes from a clip matrix and tests boxes and points against them.
 */
#include "engine/render/Frustum.h"

#include <cmath>

namespace iw {

Frustum::Frustum(const glm::mat4& m) {
    glm::vec4 row[4];
    // glm stores columns, so a row is gathered across all four.
    for (int i = 0; i < 4; ++i) row[i] = glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    // Each sum or difference is one clip limit, such as -w <= x; the near plane assumes OpenGL's
    // -1 to 1 depth.
    planes_ = {row[3] + row[0], row[3] - row[0], row[3] + row[1], row[3] - row[1], row[3] + row[2], row[3] - row[2]};
    for (glm::vec4& p : planes_) p /= glm::length(glm::vec3(p));
}

bool Frustum::intersects(const Bounds& b) const {
    if (b.empty()) return false;
    glm::vec3 c = b.center(), e = b.extents();
    for (const glm::vec4& p : planes_) {
        // The box's reach along the plane's normal; a box is rejected only when wholly behind one
        // plane, so some just outside a corner still pass.
        float r = e.x * std::abs(p.x) + e.y * std::abs(p.y) + e.z * std::abs(p.z);
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    }
    return true;
}

bool Frustum::contains(const glm::vec3& q) const {
    for (const glm::vec4& p : planes_)
        if (glm::dot(glm::vec3(p), q) + p.w < 0.0f) return false;
    return true;
}

} // namespace iw

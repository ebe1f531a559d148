/*
 * Converts vectors, quaternions and rigid poses between glm and Bullet, and composes poses without
 * any scale.
 */
#pragma once
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace iw {

// Bullet and the engine share axes and units; only the types differ.
inline btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Bullet's constructor takes w last and glm's takes it first, hence the different order in the two
// directions.
inline btQuaternion toBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool operator==(const Pose&) const = default;
    btTransform toBt() const { return btTransform(iw::toBt(rotation), iw::toBt(position)); }
    static Pose fromBt(const btTransform& t) { return {toGlm(t.getOrigin()), toGlm(t.getRotation())}; }
    // Applies local first, then this pose: at (1,0,0) turned 90 degrees about Y, a local position
    // (0,0,1) ends at (2,0,0).
    Pose operator*(const Pose& local) const { return {position + rotation * local.position, rotation * local.rotation}; }
    Pose inverse() const {
        glm::quat inv = glm::inverse(rotation);
        return {inv * -position, inv};
    }
};

} // namespace iw

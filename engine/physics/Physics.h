#pragma once
#include "engine/physics/PhysicsWorld.h"

#include <limits>

namespace iw {

// Scene queries on the current PhysicsWorld. Without a world they find nothing. Colliders are
// where the last fixed step left them, plus anything enabled since; call syncTransforms() to
// see colliders moved during this frame.
class Physics {
public:
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int kAllLayers = ~0;
    static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Rays longer than this are cut: float precision is gone far beyond any level.
    static constexpr float kMaxRayLength = 100000.0f;

    static bool raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                        int layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
    static bool raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> raycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = kInfinity,
                                              int layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
    static bool linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit, int layerMask = kDefaultRaycastLayers,
                         bool hitTriggers = false);
    static bool linecast(const glm::vec3& from, const glm::vec3& to, int layerMask = kDefaultRaycastLayers, bool hitTriggers = false);

    static std::vector<Collider*> overlapSphere(const glm::vec3& center, float radius, int layerMask = kAllLayers,
                                                bool hitTriggers = false);
    static std::vector<Collider*> overlapCapsule(const glm::vec3& point0, const glm::vec3& point1, float radius,
                                                 int layerMask = kAllLayers, bool hitTriggers = false);
    static bool checkSphere(const glm::vec3& center, float radius, int layerMask = kAllLayers, bool hitTriggers = false);

    // A sphere or an upright-or-not capsule (between the centres of its caps) swept along a direction.
    static bool sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers);
    static bool capsuleCast(const glm::vec3& point0, const glm::vec3& point1, float radius, const glm::vec3& direction,
                            RaycastHit& hit, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers);

    static glm::vec3 gravity();
    static void setGravity(const glm::vec3& g);
    static void syncTransforms();
};

} // namespace iw

/*
 * Answers scene queries by forwarding them to the current PhysicsWorld. Directional queries first
 * go through segment(), which turns origin, direction and reach into a finite end point; linecasts
 * and overlaps pass their points on as given. Without a world, queries find nothing and gravity()
 * returns a default.
 */
#include "engine/physics/Physics.h"
#include "engine/physics/BulletMath.h"

#include <btBulletCollisionCommon.h>
#include <cmath>

namespace iw {
namespace {
// A finite segment for a ray; false when the direction is unusable.
bool segment(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, glm::vec3& end) {
    float len = glm::length(direction);
    // Written as negations so that NaN, which fails these comparisons, is rejected too.
    if (!(len > 1e-12f) || !(maxDistance > 0)) return false;
    float d = std::isfinite(maxDistance) ? std::min(maxDistance, Physics::kMaxRayLength) : Physics::kMaxRayLength;
    // The direction need not be unit length: from the origin, (0, 0, 5) with maxDistance 10 ends
    // at (0, 0, 10).
    end = origin + direction / len * d;
    return true;
}
} // namespace

bool Physics::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit, int layerMask,
                      bool hitTriggers) {
    PhysicsWorld* w = PhysicsWorld::instance();
    glm::vec3 end;
    // The order matters: end is set only when segment() succeeds. On a miss, hit keeps its old
    // contents.
    return w && segment(origin, direction, maxDistance, end) && w->raycast(origin, end, hit, layerMask, hitTriggers);
}

bool Physics::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, int layerMask, bool hitTriggers) {
    RaycastHit hit;
    return raycast(origin, direction, maxDistance, hit, layerMask, hitTriggers);
}

std::vector<RaycastHit> Physics::raycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, int layerMask,
                                            bool hitTriggers) {
    PhysicsWorld* w = PhysicsWorld::instance();
    glm::vec3 end;
    if (!w || !segment(origin, direction, maxDistance, end)) return {};
    return w->raycastAll(origin, end, layerMask, hitTriggers);
}

bool Physics::linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit, int layerMask, bool hitTriggers) {
    PhysicsWorld* w = PhysicsWorld::instance();
    // The two points already bound the ray, so kMaxRayLength does not apply; equal points hit
    // nothing.
    return w && w->raycast(from, to, hit, layerMask, hitTriggers);
}

bool Physics::linecast(const glm::vec3& from, const glm::vec3& to, int layerMask, bool hitTriggers) {
    RaycastHit hit;
    return linecast(from, to, hit, layerMask, hitTriggers);
}

std::vector<Collider*> Physics::overlapSphere(const glm::vec3& center, float radius, int layerMask, bool hitTriggers) {
    PhysicsWorld* w = PhysicsWorld::instance();
    return w ? w->overlapSphere(center, radius, layerMask, hitTriggers) : std::vector<Collider*>{};
}

std::vector<Collider*> Physics::overlapCapsule(const glm::vec3& point0, const glm::vec3& point1, float radius, int layerMask,
                                               bool hitTriggers) {
    PhysicsWorld* w = PhysicsWorld::instance();
    return w ? w->overlapCapsule(point0, point1, radius, layerMask, hitTriggers) : std::vector<Collider*>{};
}

bool Physics::checkSphere(const glm::vec3& center, float radius, int layerMask, bool hitTriggers) {
    return !overlapSphere(center, radius, layerMask, hitTriggers).empty();
}

bool Physics::sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                         int layerMask) {
    // Equal end points make a capsule of zero length, which is a sphere and needs no rotation.
    return capsuleCast(origin, origin, radius, direction, hit, maxDistance, layerMask);
}

bool Physics::capsuleCast(const glm::vec3& point0, const glm::vec3& point1, float radius, const glm::vec3& direction, RaycastHit& hit,
                          float maxDistance, int layerMask) {
    PhysicsWorld* w = PhysicsWorld::instance();
    glm::vec3 center = (point0 + point1) * 0.5f;
    glm::vec3 end;
    if (!w || !segment(center, direction, maxDistance, end)) return false;
    glm::vec3 axis = point1 - point0;
    float length = glm::length(axis);
    // Bullet's capsule stands along Y and takes the distance between its cap centres as height,
    // which is what length holds.
    btCapsuleShape capsule(std::max(radius, 1e-4f), length);
    glm::quat rotation(1, 0, 0, 0);
    if (length > 1e-6f) {
        glm::vec3 a = axis / length;
        glm::vec3 cross = glm::cross(glm::vec3(0, 1, 0), a);
        float dot = glm::dot(glm::vec3(0, 1, 0), a);
        // Normalising (1 + dot, cross) gives the shortest turn from Y to a. For a = (1, 0, 0), dot
        // is 0 and cross is (0, 0, -1), a quarter turn about -Z. Near straight down all four terms
        // approach zero and cannot be normalised reliably, so a half turn about X is used.
        rotation = dot < -0.9999f ? glm::quat(0, 1, 0, 0) : glm::normalize(glm::quat(1.0f + dot, cross.x, cross.y, cross.z));
    }
    // The closing false leaves triggers out of the sweep.
    return w->sweep(capsule, Pose{center, rotation}, end - center, hit, layerMask, false);
}

glm::vec3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::instance();
    return w ? w->gravity() : glm::vec3(0.0f, -9.81f, 0.0f);
}

void Physics::setGravity(const glm::vec3& g) {
    if (PhysicsWorld* w = PhysicsWorld::instance()) w->setGravity(g);
}

void Physics::syncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::instance()) w->syncTransforms();
}

} // namespace iw

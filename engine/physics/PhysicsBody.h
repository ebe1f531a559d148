#pragma once
#include "engine/physics/BulletMath.h"

#include <btBulletDynamicsCommon.h>
#include <memory>
#include <vector>

namespace iw {

class Collider;
class Rigidbody;

// Collision groups of our own: Bullet's addRigidBody default would keep kinematic bodies away
// from static triggers. A pair is tested when each side's group is in the other's mask.
namespace group {
inline constexpr int kStaticSolid = 1 << 0;
inline constexpr int kStaticTrigger = 1 << 1;
inline constexpr int kDynamicSolid = 1 << 2;
inline constexpr int kDynamicTrigger = 1 << 3;
inline constexpr int kKinematicSolid = 1 << 4;
inline constexpr int kKinematicTrigger = 1 << 5;
inline constexpr int kAll = 0x3f;
// Two bodies without a Rigidbody never report to each other, as level designers know it:
// a zone lying on the ground does not "enter" the ground.
inline constexpr int maskFor(int g) {
    switch (g) {
    case kStaticSolid: return kDynamicSolid | kDynamicTrigger | kKinematicTrigger;
    case kStaticTrigger: return kDynamicSolid | kDynamicTrigger | kKinematicSolid | kKinematicTrigger;
    case kKinematicSolid: return kDynamicSolid | kDynamicTrigger | kStaticTrigger | kKinematicTrigger;
    default: return kAll;
    }
}
} // namespace group

enum class Motion : uint8_t { Static, Dynamic, Kinematic };

// One object in the Bullet world: a standalone collider or a Rigidbody with its solid colliders
// as parts (compound children in order).
struct PhysicsBody {
    std::unique_ptr<btCollisionObject> object; // a btRigidBody when owned by a Rigidbody
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btDefaultMotionState> motionState;
    std::vector<Collider*> parts;
    std::vector<Pose> partPoses; // relative to the body, when compound
    Rigidbody* rigidbody = nullptr;
    Motion motion = Motion::Static;
    int group = 0;
    int mask = 0;
    bool inWorld = false;
    bool awakeStatic = false; // a static collider moved by code in this step
    uint64_t movedPass = 0;   // pose pass that last moved it
    int moverSlot = -1;       // place in the world's list of what may be awake
    Pose pose; // last pose given to Bullet or written back to the transform

    Collider* part(int childIndex) const {
        if (parts.size() == 1) return parts.front();
        if (childIndex < 0 || static_cast<size_t>(childIndex) >= parts.size()) return nullptr;
        return parts[static_cast<size_t>(childIndex)];
    }
    btRigidBody* rigid() const { return object ? btRigidBody::upcast(object.get()) : nullptr; }
};

} // namespace iw

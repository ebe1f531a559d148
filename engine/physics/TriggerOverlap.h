#pragma once
#include <btBulletCollisionCommon.h>
#include <cstdint>

namespace iw {

// Whether two shapes overlap, by the rule Bullet's contact algorithms apply to a trigger pair
// (the shapes interpenetrate, margins included), without building the contact points a trigger
// never uses. Boxes against boxes are sharp, as Bullet's box-box detector has them; every other
// convex shape is its core grown by its margin.
bool convexShapesOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb);

// Whether the overlap test above can decide a pair of these shapes: convex shapes, or compounds
// of convex children (at most kMaxTriggerChildren); meshes take Bullet's full path.
inline constexpr int kMaxTriggerChildren = 62;
bool triggerTestable(const btCollisionShape& shape);

// Which children of the two shapes overlap: bit i for child i of the compound side (bit 0 when
// neither is a compound). At most one side may be a compound.
uint64_t overlappingChildren(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b, const btTransform& tb);

} // namespace iw

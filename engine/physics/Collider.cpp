/*
 * Ties a collider's life to the physics world: enabling adds it to the current world, disabling or
 * destroying removes it from the one it joined. Value edits only queue it there, to be compared at
 * the next step or syncTransforms(). The body and box lookups also answer for a collider in no
 * world.
 */
#include "engine/physics/Collider.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace iw {

static const auto reg = registerComponent<Collider>("Collider", [](TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger)
        .field("center", &Collider::center)
        .field("friction", &Collider::friction)
        .field("bounciness", &Collider::bounciness);
});

Transform& Collision::transform() const { return gameObject->transform(); }

Collider::Collider() : Component(Kind::Collider) {}

Collider::~Collider() {
    // Torn down without a disable (scene teardown after the world let go, or never enabled).
    if (world_) world_->remove(*this);
}

void Collider::valuesChanged() {
    if (world_) world_->edited(*this);
}

void Collider::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::instance()) w->add(*this);
}

void Collider::onDisable() {
    if (world_) world_->remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // While a placement is pending the stored body may be out of date, so the parents are searched
    // instead.
    if (world_ && !dirty_) return placedRigidbody_;
    return selfMoving() ? nullptr : getComponentInParent<Rigidbody>();
}

ColliderBounds Collider::bounds() const {
    const Transform& t = transform();
    glm::vec3 p = t.position() + t.rotation() * (center * t.lossyScale());
    // With no shape built yet, the box is just the centre point.
    if (!shape_) return {p, p};
    btVector3 lo, hi;
    shape_->getAabb(Pose{p, t.rotation()}.toBt(), lo, hi);
    return {toGlm(lo), toGlm(hi)};
}

} // namespace iw

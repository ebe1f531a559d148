/*
 * Lets game code push, spin, move and put to sleep a simulated body, and registers its fields and
 * operations under string names. Enabling joins the current PhysicsWorld and disabling leaves it.
 * Velocities live in two places: the Bullet body answers while it is in the Bullet world,
 * otherwise the stored copies do. Continuous forces and torques only add up in members here,
 * whereas impulses and velocity changes act on the velocity at once.
 */
#include "engine/physics/Rigidbody.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace iw {

// AddForce, AddImpulse and AddTorque bind to one-argument wrappers that fix the ForceMode; WakeUp
// binds straight to wakeUp.
static const auto reg = registerComponent<Rigidbody>("Rigidbody", [](TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("continuousCollision", &Rigidbody::continuousCollision)
        .field("freezePositionX", &Rigidbody::freezePositionX)
        .field("freezePositionY", &Rigidbody::freezePositionY)
        .field("freezePositionZ", &Rigidbody::freezePositionZ)
        .field("freezeRotationX", &Rigidbody::freezeRotationX)
        .field("freezeRotationY", &Rigidbody::freezeRotationY)
        .field("freezeRotationZ", &Rigidbody::freezeRotationZ)
        .op("SetKinematic", &Rigidbody::SetKinematic)
        .op("AddForce", &Rigidbody::AddForce)
        .op("AddImpulse", &Rigidbody::AddImpulse)
        .op("AddTorque", &Rigidbody::AddTorque)
        .op("WakeUp", &Rigidbody::wakeUp);
});

Rigidbody::Rigidbody() : Component(Kind::Rigidbody) {}

// The world lists bodies by raw pointer, so one still registered must leave before its memory
// goes.
Rigidbody::~Rigidbody() {
    if (world_) world_->remove(*this);
}

// Without a world the component stays unregistered; PhysicsWorld::adopt can take it in later.
void Rigidbody::onEnable() {
    if (PhysicsWorld* w = PhysicsWorld::instance()) w->add(*this);
}

void Rigidbody::onDisable() {
    if (world_) world_->remove(*this);
}

static btRigidBody* bodyOf(const std::unique_ptr<PhysicsBody>& b) { return b ? b->rigid() : nullptr; }

glm::vec3 Rigidbody::velocity() const {
    if (btRigidBody* b = bodyOf(body_); b && b->isInWorld()) return toGlm(b->getLinearVelocity());
    return velocity_;
}

// The stored copy is written even with no Bullet body or when kinematic, so velocity() can return
// it while the body is out of the world.
void Rigidbody::setVelocity(const glm::vec3& v) {
    velocity_ = v;
    if (btRigidBody* b = bodyOf(body_); b && !isKinematic) {
        b->setLinearVelocity(toBt(v));
        // Setting a velocity does not wake a sleeping Bullet body, and a sleeping one would not
        // move.
        b->activate(true);
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = bodyOf(body_); b && b->isInWorld()) return toGlm(b->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::setAngularVelocity(const glm::vec3& w) {
    angularVelocity_ = w;
    if (btRigidBody* b = bodyOf(body_); b && !isKinematic) {
        b->setAngularVelocity(toBt(w));
        b->activate(true);
    }
}

// Adds the spin's share, ω × r: spin (0,2,0) at offset (3,0,0) contributes (0,0,-6).
glm::vec3 Rigidbody::pointVelocity(const glm::vec3& worldPoint) const {
    return velocity() + glm::cross(angularVelocity(), worldPoint - transform().position());
}

void Rigidbody::addForce(const glm::vec3& f, ForceMode mode) {
    if (isKinematic) return;
    // Keeps the impulse division finite when mass is zero or negative.
    const float m = mass > 0 ? mass : 1e-3f;
    switch (mode) {
    case ForceMode::Force: force_ += f; break;
    case ForceMode::Acceleration: force_ += f * m; break;
    // An impulse of 10 on mass 2 adds 5 units per second.
    case ForceMode::Impulse: setVelocity(velocity() + f / m); break;
    case ForceMode::VelocityChange: setVelocity(velocity() + f); break;
    }
    if (world_) world_->wake(*this);
}

void Rigidbody::addRelativeForce(const glm::vec3& f, ForceMode mode) { addForce(transform().rotation() * f, mode); }

// The lever arm starts at the object's origin, which is the centre of mass. A force (0,0,10)
// applied at offset (1,0,0) gives torque (0,-10,0).
void Rigidbody::addForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint, ForceMode mode) {
    addForce(f, mode);
    addTorque(glm::cross(worldPoint - transform().position(), f), mode);
}

void Rigidbody::addTorque(const glm::vec3& t, ForceMode mode) {
    if (isKinematic) return;
    btRigidBody* b = bodyOf(body_);
    switch (mode) {
    case ForceMode::Force: torque_ += t; break;
    case ForceMode::Acceleration:
        // Inertia is not known before the body is built; treat the body as a unit sphere then.
        torque_ += b && b->getInvInertiaDiagLocal().x() > 0 ? t / b->getInvInertiaDiagLocal().x() : t * mass;
        break;
    case ForceMode::Impulse:
        if (b) {
            b->applyTorqueImpulse(toBt(t));
            b->activate(true);
        } else {
            // With no Bullet body to supply inertia, mass stands in for it: 4 on mass 2 adds 2
            // radians per second.
            angularVelocity_ += t / (mass > 0 ? mass : 1e-3f);
        }
        break;
    case ForceMode::VelocityChange: setAngularVelocity(angularVelocity() + t); break;
    }
    if (world_) world_->wake(*this);
}

// Only the transform is written; the world watches it and picks up the new pose.
void Rigidbody::movePosition(const glm::vec3& p) {
    transform().setPosition(p);
    if (world_ && !isKinematic) world_->wake(*this);
}

void Rigidbody::moveRotation(const glm::quat& r) {
    transform().setRotation(r);
    if (world_ && !isKinematic) world_->wake(*this);
}

bool Rigidbody::isSleeping() const {
    btRigidBody* b = bodyOf(body_);
    return b && b->isInWorld() && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
    if (world_) world_->wake(*this);
}

void Rigidbody::sleep() {
    if (btRigidBody* b = bodyOf(body_); b && !isKinematic) {
        // Cleared before sleeping, or the body would resume its old motion on waking.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->setActivationState(ISLAND_SLEEPING);
    }
}

} // namespace iw

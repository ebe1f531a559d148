#pragma once
#include "engine/core/Component.h"
#include "engine/physics/Collision.h"

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

class btCollisionShape;

namespace iw {

class PhysicsWorld;
class Rigidbody;
struct PhysicsBody;

// World-space box around a collider (named apart from the renderer's mesh bounds, which start empty).
struct ColliderBounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    bool contains(const glm::vec3& p) const { return glm::all(glm::greaterThanEqual(p, min)) && glm::all(glm::lessThanEqual(p, max)); }
};

// Base of the collider shapes. A collider on an object with a Rigidbody (or below one) moves
// with that body; without one it is static, and moving its object moves it. Shapes scale with
// the object's lossy scale. A trigger takes no contacts and reports onTrigger* instead.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;
    glm::vec3 center{0.0f}; // in the object's local space
    float friction = 0.6f;
    float bounciness = 0.0f;

    // The Rigidbody this collider moves with: on its object or the nearest parent; null if static.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape.
    ColliderBounds bounds() const;
    bool inWorld() const { return world_ != nullptr; }
    // As the physics world last placed it: a trigger switched on this frame counts from the next step.
    bool actsAsTrigger() const { return world_ ? placedTrigger_ : isTrigger; }

protected:
    // Values that require a new shape when they change (size, radius, mesh version, ...).
    using ShapeKey = std::array<float, 6>;
    virtual ShapeKey shapeKey() const = 0;
    // The shape in world units for this absolute scale, centred on the collider's origin.
    virtual std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const = 0;
    // Meshes and character capsules are never folded into a body's compound.
    virtual bool standaloneOnly() const { return false; }
    // Character capsules move themselves and count as kinematic bodies.
    virtual bool selfMoving() const { return false; }

    void onEnable() override;
    void onDisable() override;
    PhysicsWorld* world() const { return world_; }
    PhysicsBody* standaloneBody() const { return body_.get(); }

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    uint32_t id_ = 0;
    size_t registryIndex_ = 0;
    bool dirty_ = false;
    std::unique_ptr<btCollisionShape> shape_;
    ShapeKey builtKey_{};
    glm::vec3 builtScale_{0.0f};
    std::unique_ptr<PhysicsBody> body_; // when standalone
    Rigidbody* host_ = nullptr;         // the body whose compound holds our shape
    Rigidbody* placedRigidbody_ = nullptr;
    bool placedTrigger_ = false;
};

} // namespace iw

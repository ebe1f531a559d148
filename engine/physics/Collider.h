#pragma once
#include "engine/core/Component.h"
#include "engine/core/FieldTraits.h"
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

class Collider;

// A collider value the physics world builds from (the trigger flag, a size or a radius). Writing
// it tells the world, so a step looks only at colliders whose values were written rather than
// comparing every collider's. Reads as the value itself; `->` reaches a vector's members.
template <class T>
class ShapeField {
public:
    ShapeField(Collider* owner, const T& value) : owner_(owner), value_(value) {}
    ShapeField(const ShapeField&) = delete;
    ShapeField& operator=(const ShapeField& other) { return *this = other.value_; }
    ShapeField& operator=(const T& value);
    operator const T&() const { return value_; }
    const T& get() const { return value_; }
    const T* operator->() const { return &value_; }

private:
    Collider* owner_;
    T value_;
};

// Base of the collider shapes. A collider on an object with a Rigidbody (or below one) moves
// with that body; without one it is static, and moving its object moves it. Shapes scale with
// the object's lossy scale. A trigger takes no contacts and reports onTrigger* instead.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    ShapeField<bool> isTrigger{this, false};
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
    // Whether every value in shapeKey() is a ShapeField (or reported through valuesChanged());
    // the others are compared at every step.
    virtual bool reportsChanges() const { return true; }
    // The shape's values changed: the world looks at them at the next step or query.
    void valuesChanged();

    void onEnable() override;
    void onDisable() override;
    PhysicsWorld* world() const { return world_; }
    PhysicsBody* standaloneBody() const { return body_.get(); }

private:
    friend class PhysicsWorld;
    template <class T>
    friend class ShapeField;
    PhysicsWorld* world_ = nullptr;
    uint32_t id_ = 0;
    size_t registryIndex_ = 0;
    bool dirty_ = false;
    bool edited_ = false; // queued for the world to compare its values
    std::unique_ptr<btCollisionShape> shape_;
    ShapeKey builtKey_{};
    glm::vec3 builtScale_{0.0f};
    std::unique_ptr<PhysicsBody> body_; // when standalone
    Rigidbody* host_ = nullptr;         // the body whose compound holds our shape
    Rigidbody* placedRigidbody_ = nullptr;
    bool placedTrigger_ = false;
};

template <class T>
ShapeField<T>& ShapeField<T>::operator=(const T& value) {
    value_ = value;
    owner_->valuesChanged();
    return *this;
}

template <class T>
struct FieldTraits<ShapeField<T>> {
    static constexpr const char* name = FieldTraits<T>::name;
    static void read(ShapeField<T>& f, const json& j, FieldContext* ctx) {
        T v = f.get();
        FieldTraits<T>::read(v, j, ctx);
        f = v;
    }
    static json write(const ShapeField<T>& f) { return FieldTraits<T>::write(f.get()); }
};

} // namespace iw

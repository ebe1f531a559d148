#pragma once
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <string>

namespace iw {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct TypeInfo;

// Base of every behaviour. The hooks are called by the scene in the order written in Scene.h.
// A component that does not override update/lateUpdate/fixedUpdate is dropped from that pass
// after its first call, so it costs nothing per frame; the same holds for the stay callbacks,
// which would otherwise be called for every touching pair at every fixed step.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& tag() const;
    const TypeInfo* typeInfo() const { return type_; }
    std::string typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    // What the physics world needs to tell apart in its per-step pass over moved objects,
    // where a dynamic_cast per component would cost more than the rest of the pass.
    enum class Kind : uint8_t { Plain, Collider, Rigidbody };
    Kind kind() const { return kind_; }

    // Lifecycle.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() { hooks_ &= ~kUpdate; }
    virtual void lateUpdate() { hooks_ &= ~kLateUpdate; }
    virtual void fixedUpdate() { hooks_ &= ~kFixedUpdate; }
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Physics notifications, delivered after a fixed step.
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) { hooks_ &= ~kTriggerStay; }
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) { hooks_ &= ~kCollisionStay; }
    // False once the stay callback is known not to be overridden.
    bool wantsTriggerStay() const { return hooks_ & kTriggerStay; }
    bool wantsCollisionStay() const { return hooks_ & kCollisionStay; }
    virtual void onCollisionExit(const Collision&) {}

    // Routines: run now until the first wait, then resume from the scene's routine pass.
    // Refused (and logged) while the object is inactive. They end when the object is
    // deactivated or destroyed; disabling only the component leaves them running.
    RoutineHandle startCoroutine(Routine routine);
    void stopCoroutine(RoutineHandle& handle);
    void stopAllCoroutines();

    // Delayed calls of a bindable operation by name, on game time. They keep running while the
    // object is inactive and end when the component is destroyed.
    void invoke(const std::string& method, float delay);
    void invokeRepeating(const std::string& method, float delay, float repeatRate);
    void cancelInvoke();
    void cancelInvoke(const std::string& method);
    bool isInvoking(const std::string& method) const;

    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;

protected:
    explicit Component(Kind kind) : kind_(kind) {}

private:
    friend class Scene;
    friend class GameObject;
    friend class TypeRegistry;
    enum : uint8_t { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4, kTriggerStay = 8, kCollisionStay = 16 };

    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // onEnable has run without a matching onDisable
    bool destroyed_ = false;      // destroy requested (removed at the end of the frame)
    bool hasRoutines_ = false;
    uint8_t hooks_ = kUpdate | kLateUpdate | kFixedUpdate | kTriggerStay | kCollisionStay;
    size_t orderIndex_ = static_cast<size_t>(-1);
    Kind kind_ = Kind::Plain;
};

} // namespace iw

#include "engine/core/GameObject.h"

namespace iw {
template <class T> T* Component::getComponent() const { return owner_->getComponent<T>(); }
template <class T> T* Component::getComponentInChildren(bool includeInactive) const {
    return owner_->getComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::getComponentInParent() const { return owner_->getComponentInParent<T>(); }
} // namespace iw

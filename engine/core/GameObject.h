#pragma once
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace iw {

class Component;
class Scene;
struct TypeInfo;

// A node of the scene: name, tag, activation, a transform in the hierarchy and components.
// Created (Awake) the first time it is active in the hierarchy; see Scene.h for the frame order.
class GameObject final : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    Scene& scene() const { return scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& tag() const { return tag_; }
    void setTag(std::string t);
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool pendingDestroy() const { return pendingDestroy_; }

    // Path from the scene root, "City/Bank/Door".
    std::string path() const;

    // Components.
    Component* addComponent(std::unique_ptr<Component> c);
    template <class T, class... A>
    T* addComponent(A&&... a) { return static_cast<T*>(addComponent(std::make_unique<T>(std::forward<A>(a)...))); }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* getComponent(const TypeInfo& type) const;
    Component* getComponent(std::string_view typeName) const;
    template <class T> T* getComponent() const;
    template <class T> std::vector<T*> getComponents() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;

    // Calls the bindable operation `method` on every component of this object that has one.
    // Returns false (and logs) when nobody received it or the argument fit no receiver.
    bool sendMessage(const std::string& method, const nlohmann::json& arg = nullptr);

    // Scene-wide lookups in the current scene, active objects only.
    static GameObject* find(std::string_view nameOrPath);
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    void reparent(Transform* newParent);
    void refreshHierarchyActivation();
    void removeComponent(Component* c);
    template <class T, class F> bool visitComponents(bool includeInactive, F&& f) const;

    Scene& scene_;
    Transform transform_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool pendingDestroy_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

// Switches a referenced object on or off; an empty reference is skipped, as scene data may
// leave it unset.
inline void setActive(const Ref<GameObject>& ref, bool on) {
    if (GameObject* o = ref.get()) o->setActive(on);
}

} // namespace iw

#include "engine/core/Component.h"

namespace iw {

template <class T> T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

// Depth first, this object before its children; stops when f returns false.
template <class T, class F> bool GameObject::visitComponents(bool includeInactive, F&& f) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    for (auto& c : components_)
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get()))
                if (!f(t)) return false;
    for (Transform* child : transform_.children())
        if (!child->gameObject().visitComponents<T>(includeInactive, f)) return false;
    return true;
}

template <class T> T* GameObject::getComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    visitComponents<T>(includeInactive, [&](T* t) { found = t; return false; });
    return found;
}

template <class T> std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    visitComponents<T>(includeInactive, [&](T* t) { out.push_back(t); return true; });
    return out;
}

template <class T> T* GameObject::getComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
}

} // namespace iw

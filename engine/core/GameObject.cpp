/*
 * Keeps a scene object's activation, place in the hierarchy and components consistent, and leaves
 * waking and subtree changes to its Scene. Changes to the active flag or the parent both end in
 * refreshHierarchyActivation, which compares the wanted state with the current one and calls the
 * scene only when they differ.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace iw {

GameObject::GameObject(Scene& scene, std::string name) : scene_(scene), transform_(*this) { name_ = std::move(name); }

GameObject::~GameObject() = default;

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshHierarchyActivation();
}

void GameObject::refreshHierarchyActivation() {
    // While the scene suspends activation the object is just queued, and activeInHierarchy_ keeps
    // its old value.
    if (scene_.activationSuspended()) {
        scene_.pendingActivation_.emplace_back(this);
        return;
    }
    const GameObject* p = transform_.parentObject();
    // An object is active only if its own flag is set, it is not being destroyed and its parent is
    // active; a root has no parent to ask.
    bool should = activeSelf_ && !pendingDestroy_ && (!p || p->activeInHierarchy_);
    if (should == activeInHierarchy_) return;
    if (should) scene_.activateSubtree(*this);
    else scene_.deactivateSubtree(*this);
}

void GameObject::setTag(std::string t) {
    if (t == tag_) return;
    tag_ = std::move(t);
    scene_.hierarchyChanged();
}

void GameObject::reparent(Transform* newParent) {
    // Checked before anything is detached, so a refused move leaves the hierarchy as it was.
    if (newParent && &newParent->gameObject().scene_ != &scene_)
        throw std::invalid_argument("cannot parent '" + name_ + "' under an object of another scene");
    if (transform_.parent_) transform_.detachFromParent();
    else scene_.detachRoot(this);
    if (newParent) {
        transform_.parent_ = newParent;
        newParent->children_.push_back(&transform_);
        scene_.hierarchyChanged();
    } else {
        scene_.attachRoot(this);
    }
    transform_.changed();
    refreshHierarchyActivation();
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

Component* GameObject::addComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    // typeid on the dereferenced pointer gives the component's real class, not Component. A type
    // set beforehand is kept.
    if (!raw->type_) raw->type_ = TypeRegistry::find(typeid(*raw));
    components_.push_back(std::move(c));
    scene_.hierarchyChanged();
    // Waking comes last, when the component already has its owner and type and can be found
    // through getComponent.
    if (activeInHierarchy_) scene_.wake(*raw);
    return raw;
}

Component* GameObject::getComponent(const TypeInfo& type) const { return getComponent(type.name); }

Component* GameObject::getComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (!c->destroyed() && c->typeInfo() && c->typeInfo()->isA(typeName)) return c.get();
    return nullptr;
}

void GameObject::removeComponent(Component* c) {
    // The list owns its components, so erasing the entry destroys the component and c must not be
    // used afterwards.
    std::erase_if(components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    scene_.hierarchyChanged();
}

bool GameObject::sendMessage(const std::string& method, const nlohmann::json& arg) {
    bool found = false, delivered = false;
    // Index loop: a receiver may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        // The raw pointer survives growth of the list during the call, since only the unique_ptrs
        // move.
        Component* c = components_[i].get();
        if (c->destroyed() || !c->typeInfo()) continue;
        const OpInfo* op = c->typeInfo()->findOp(method);
        if (!op) continue;
        found = true;
        nlohmann::json args = nlohmann::json::array();
        // An operation that does not take exactly one argument is called with an empty list, and
        // arg is ignored.
        if (op->arity == 1) args.push_back(arg);
        try {
            op->call(*c, args);
            delivered = true;
        } catch (const FieldError& e) {
            // A receiver that rejects the argument is logged and the remaining components still
            // get the message; exceptions of other types pass through to the caller.
            log::error("SendMessage {} to {}: {}", method, path(), e.what());
        }
    }
    if (!found) log::error("SendMessage {} has no receiver on {}", method, path());
    return delivered;
}

GameObject* GameObject::find(std::string_view nameOrPath) {
    Scene* s = Scene::current();
    return s ? s->find(nameOrPath) : nullptr;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
    Scene* s = Scene::current();
    return s ? s->findWithTag(tag) : nullptr;
}

std::vector<GameObject*> GameObject::findGameObjectsWithTag(std::string_view tag) {
    Scene* s = Scene::current();
    return s ? s->findObjectsWithTag(tag) : std::vector<GameObject*>{};
}

} // namespace iw

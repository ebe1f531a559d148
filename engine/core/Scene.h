#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace iw {

// One loaded scene: owns its objects and runs their components.
//
// Lifecycle of a component (the order level scripts may rely on):
//   awake      once, the first time its object is active in the hierarchy (even if the
//              component is disabled); objects are visited parents first, and each component
//              gets awake then onEnable before the next component.
//   onEnable   every time it becomes enabled on an active object.
//   start      once, just before its first fixedUpdate or update.
//   update / lateUpdate / fixedUpdate   while enabled on an active object.
//   onDisable  every time it stops being enabled on an active object, and before onDestroy.
//   onDestroy  once, when it or its object is destroyed (only if it was awake).
// Deactivating an object ends the routines of its components; destroy requests are carried
// out at the end of the frame, so a destroyed object is still readable for the rest of it.
//
// The frame (Engine::frame): input; fixed steps (fixedUpdate, physics, contact callbacks);
// update in creation order; due delayed calls and routines; lateUpdate; tweens; render;
// destroys; scene switch.
class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    static Scene* current();
    static void setCurrent(Scene* s);

    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }

    // "Name" finds the first active object of that name; "A/B/C" follows a path from a root
    // ("/A/B/C" too). Inactive objects are found by path with includeInactive.
    GameObject* find(std::string_view nameOrPath, bool includeInactive = false) const;
    GameObject* findWithTag(std::string_view tag) const;
    // The active tagged objects, depth first. The answer is kept per tag until the hierarchy
    // changes (see hierarchyVersion), so asking every frame costs no walk of the scene.
    std::vector<GameObject*> findObjectsWithTag(std::string_view tag) const;
    // Grows whenever an object is created, re-parented, moved among its siblings, activated,
    // deactivated, doomed, removed or re-tagged, or gains or loses a component: what is found
    // by walking the scene may have changed.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    template <class T> T* findObjectOfType(bool includeInactive = false) const;

    // Deferred to the end of the frame (or after `delay` seconds of game time).
    void destroy(GameObject* obj, float delay = 0.0f);
    void destroy(Component* c, float delay = 0.0f);
    // Clone of an object and its subtree, with references inside it pointing at the clone.
    GameObject* instantiate(GameObject& original, GameObject* parent = nullptr);
    GameObject* instantiate(GameObject& original, const glm::vec3& pos, const glm::quat& rot, GameObject* parent = nullptr);

    // While suspended, new and re-parented objects stay inactive; the loader builds a whole
    // file before anything wakes up.
    void suspendActivation() { ++suspended_; }
    void resumeActivation(); // wakes the roots once the count reaches zero
    bool activationSuspended() const { return suspended_ > 0; }

    // Frame passes, called by the engine.
    void fixedUpdatePass();
    void updatePass();
    void routinePass();
    void lateUpdatePass();
    void endOfFrame();

    RoutineScheduler& routines() { return routines_; }

    // Delayed calls.
    void invoke(Component& c, const std::string& method, float delay, float repeat);
    void cancelInvoke(const Component& c, const std::string* method);
    bool isInvoking(const Component& c, const std::string& method) const;

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    struct Invocation {
        Ref<Component> target;
        std::string method;
        double due = 0;
        double repeat = -1;
        int64_t notBeforeFrame = 0;
        bool cancelled = false;
    };
    struct DelayedDestroy {
        Ref<Object> target;
        double due;
    };

    void hierarchyChanged() { ++hierarchyVersion_; }
    void attachRoot(GameObject* o);
    void detachRoot(GameObject* o);
    void activateSubtree(GameObject& root);
    void deactivateSubtree(GameObject& root);
    void wake(Component& c);
    void disableComponent(Component& c);
    void ensureStarted(Component& c);
    void requestDestroy(GameObject* obj);
    void requestDestroy(Component* c);
    void destroyNow(GameObject& obj);
    void destroyComponentNow(Component& c);
    void unlistFromOrder(Component& c);
    void collectSubtree(GameObject& root, std::vector<GameObject*>& out, bool onlyActive) const;
    GameObject* cloneTree(GameObject& src, GameObject* parent, std::vector<std::pair<Object*, Object*>>& map);

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> order_; // awake components in creation order; null when removed
    // Per pass (fixed, update, late), the positions in order_ of the components that still take
    // part: one that does not override the hook drops out for good, so a pass visits only those
    // that do instead of every component of the scene.
    enum Pass { kFixedPass, kUpdatePass, kLatePass, kPassCount };
    std::vector<uint32_t>& passEntries(Pass p);
    std::vector<uint32_t> passList_[kPassCount];
    size_t passSeen_[kPassCount] = {};
    uint64_t passEpoch_[kPassCount] = {};
    uint64_t orderEpoch_ = 1; // grows when order_ is compacted
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::vector<Ref<GameObject>> pendingActivation_;
    bool removedFromOrder_ = false;
    std::vector<DelayedDestroy> delayed_;
    std::vector<Invocation> invocations_;
    RoutineScheduler routines_;
    int suspended_ = 0;
    bool tearingDown_ = false;
    uint64_t hierarchyVersion_ = 1;
    struct TagLookup {
        std::string tag;
        uint64_t version = 0;
        std::vector<GameObject*> found;
    };
    mutable std::vector<TagLookup> tagLookups_; // a handful of tags are asked for each frame
};

template <class T> T* Scene::findObjectOfType(bool includeInactive) const {
    for (GameObject* r : roots_)
        if (T* t = r->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

} // namespace iw

/*
 * Owns a tree of game objects and drives their components through activation, the per-frame passes
 * and destruction. A component joins order_ when it first wakes, and each pass keeps a list of
 * indices into order_ for the components that still have its hook. Destroy requests only mark and
 * queue their target; endOfFrame frees the queued ones and then compacts order_, so indices stay
 * good while passes run. Hooks may create, switch off or destroy things, which is why flags are
 * set before a hook is called and read again after it.
 */
#include "engine/core/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <exception>

namespace iw {
namespace {
Scene* g_current = nullptr;

// A throwing hook is logged and the frame goes on, as on any game platform: one broken
// component must not stop the others.
template <class F>
void guarded(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log::error("{} of {}:{} threw: {}", hook, c.gameObject().path(), c.typeName(), e.what());
    } catch (...) {
        log::error("{} of {}:{} threw an unknown exception", hook, c.gameObject().path(), c.typeName());
    }
}
} // namespace

Scene* Scene::current() { return g_current; }
void Scene::setCurrent(Scene* s) { g_current = s; }

Scene::Scene(std::string name) : name_(std::move(name)) {
    // The first scene built becomes the current one; later scenes have to be chosen with
    // setCurrent.
    if (!g_current) g_current = this;
}

Scene::~Scene() {
    tearingDown_ = true;
    // Routine frames go while the components they refer to still exist. The second clear below,
    // before the objects are freed, catches routines started by onDisable or onDestroy.
    routines_.clear();
    // Unloading disables and destroys every component, roots in order.
    std::vector<GameObject*> roots = roots_;
    // Walks a copy of the roots because hooks may add, move or detach roots.
    for (GameObject* r : roots)
        if (r->activeInHierarchy()) deactivateSubtree(*r);
    std::vector<GameObject*> all;
    for (GameObject* r : roots) collectSubtree(*r, all, false);
    for (GameObject* o : all)
        for (auto& c : o->components_)
            if (c->awoken_ && !c->destroyed_) {
                c->destroyed_ = true;
                guarded(*c, "onDestroy", [&] { c->onDestroy(); });
            }
    routines_.clear();
    objects_.clear();
    if (g_current == this) g_current = nullptr;
}

GameObject* Scene::createObject(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* o = owned.get();
    // objects_ owns roots and children alike; roots_, the parent links and the returned pointer
    // only borrow.
    objects_.push_back(std::move(owned));
    hierarchyChanged();
    if (parent) {
        o->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&o->transform_);
    } else {
        roots_.push_back(o);
    }
    o->refreshHierarchyActivation();
    return o;
}

void Scene::attachRoot(GameObject* o) {
    roots_.push_back(o);
    hierarchyChanged();
}
void Scene::detachRoot(GameObject* o) {
    std::erase(roots_, o);
    hierarchyChanged();
}

void Scene::resumeActivation() {
    // Suspensions nest, and only the last resume wakes anything: with two open, the first call
    // goes from 2 to 1 and returns, the second reaches 0 and goes on.
    if (suspended_ == 0 || --suspended_ > 0) return;
    // Creation order is parents first, so each subtree wakes from its top.
    auto pending = std::move(pendingActivation_);
    pendingActivation_.clear();
    // The list was moved out first, so an awake that suspends activation again fills a fresh one.
    // An object destroyed in the meantime reads as empty and is skipped.
    for (auto& r : pending)
        if (GameObject* o = r.get()) o->refreshHierarchyActivation();
}

void Scene::collectSubtree(GameObject& root, std::vector<GameObject*>& out, bool onlyActive) const {
    // An inactive object cuts off its whole subtree here. Otherwise the list has each parent ahead
    // of its children, which the callers rely on for hook order.
    if (onlyActive && !root.activeInHierarchy_) return;
    out.push_back(&root);
    for (Transform* c : root.transform_.children()) collectSubtree(c->gameObject(), out, onlyActive);
}

void Scene::activateSubtree(GameObject& root) {
    hierarchyChanged();
    // Mark first, so an awake can already see its children as active.
    std::vector<GameObject*> list;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // An object switched off itself, or waiting to be destroyed, keeps its descendants
        // inactive too, since its children are not pushed.
        if (!o->activeSelf_ || o->pendingDestroy_) continue;
        o->activeInHierarchy_ = true;
        list.push_back(o);
        auto& ch = o->transform_.children();
        // Pushed in reverse so the first child is popped first: a root with children A and B gives
        // root, A, the descendants of A, then B.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    for (GameObject* o : list) {
        // Goes by index and reads the size again each time, because an awake may add components to
        // this object.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            if (!o->activeInHierarchy_) break; // an earlier callback switched it off again
            wake(*o->components_[i]);
        }
    }
}

void Scene::wake(Component& c) {
    if (c.destroyed_) return;
    // awake runs once in a component's life, even if disabled, and fixes its place in order_.
    // Setting the flag first keeps a nested activation from running it twice.
    if (!c.awoken_) {
        c.awoken_ = true;
        c.orderIndex_ = order_.size();
        order_.push_back(&c);
        guarded(c, "awake", [&] { c.awake(); });
    }
    // Tested after awake, which may have disabled the component, switched off its object or asked
    // for its destruction. enabledCalled_ pairs each onEnable with one onDisable.
    if (c.enabled_ && !c.enabledCalled_ && c.owner_->activeInHierarchy_ && !c.destroyed_) {
        c.enabledCalled_ = true;
        guarded(c, "onEnable", [&] { c.onEnable(); });
    }
}

void Scene::deactivateSubtree(GameObject& root) {
    std::vector<GameObject*> list;
    // Collected while the flags are still set, since collectSubtree looks at them. All flags are
    // then cleared before the first hook, so an onDisable sees the whole subtree as inactive.
    collectSubtree(root, list, true);
    hierarchyChanged();
    for (GameObject* o : list) o->activeInHierarchy_ = false;
    for (GameObject* o : list)
        for (size_t i = 0; i < o->components_.size(); ++i) disableComponent(*o->components_[i]);
}

void Scene::disableComponent(Component& c) {
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        guarded(c, "onDisable", [&] { c.onDisable(); });
    }
    c.stopAllCoroutines();
}

void Scene::ensureStarted(Component& c) {
    if (c.started_) return;
    // Set before the call, so a start that throws is not tried again on the next frame.
    c.started_ = true;
    guarded(c, "start", [&] { c.start(); });
}

std::vector<uint32_t>& Scene::passEntries(Pass p) {
    std::vector<uint32_t>& list = passList_[p];
    // Compacting order_ shifts its indices, so a list from an older epoch is rebuilt from the
    // beginning. Components that had dropped out come back in and leave again once their pass
    // looks at their hook bits.
    if (passEpoch_[p] != orderEpoch_) {
        list.clear();
        passSeen_[p] = 0;
        passEpoch_[p] = orderEpoch_;
    }
    // Adds only what has joined since the last call: with 3 seen and 5 in order_, indices 3 and 4
    // are appended.
    for (size_t i = passSeen_[p]; i < order_.size(); ++i) list.push_back(static_cast<uint32_t>(i));
    passSeen_[p] = order_.size();
    return list;
}

// Each pass runs the components listed when it starts, in creation order, and keeps those that
// still have the hook (looked at after the call: a default hook drops itself).
void Scene::fixedUpdatePass() {
    std::vector<uint32_t>& list = passEntries(kFixedPass);
    // Components that wake during the pass land in order_ but not in this list, so they wait for
    // the next pass.
    const size_t n = list.size();
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = list[k];
        Component* c = order_[i];
        if (c && c->isActiveAndEnabled()) {
            ensureStarted(*c);
            // start may have disabled the component or its object, so the state is checked a
            // second time.
            if ((c->hooks_ & Component::kFixedUpdate) && c->isActiveAndEnabled())
                guarded(*c, "fixedUpdate", [&] { c->fixedUpdate(); });
        }
        // Read again from order_, where a removed component leaves null. Survivors are packed to
        // the front in place, which is safe because kept is never ahead of k.
        if (order_[i] && (order_[i]->hooks_ & Component::kFixedUpdate)) list[kept++] = i;
    }
    // With 5 entries of which 2 lost the hook, kept is 3 and positions 3 and 4 are cut off.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(n));
}

void Scene::updatePass() {
    std::vector<uint32_t>& list = passEntries(kUpdatePass);
    const size_t n = list.size();
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = list[k];
        Component* c = order_[i];
        if (c && c->enabled_ && c->owner_->activeInHierarchy_) {
            bool run = true;
            if (!c->started_) {
                ensureStarted(*c);
                // The state was tested just above, so it is read again only if start ran in
                // between.
                run = c->isActiveAndEnabled();
            }
            if (run && (c->hooks_ & Component::kUpdate)) guarded(*c, "update", [&] { c->update(); });
        }
        if (order_[i] && (order_[i]->hooks_ & Component::kUpdate)) list[kept++] = i;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(n));
}

void Scene::lateUpdatePass() {
    std::vector<uint32_t>& list = passEntries(kLatePass);
    const size_t n = list.size();
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = list[k];
        Component* c = order_[i];
        // Start is not called from here: a component that wakes after the update pass gets its
        // first lateUpdate only once a fixed or update pass has started it.
        if (c && c->started_ && c->enabled_ && c->owner_->activeInHierarchy_ && (c->hooks_ & Component::kLateUpdate))
            guarded(*c, "lateUpdate", [&] { c->lateUpdate(); });
        if (order_[i] && (order_[i]->hooks_ & Component::kLateUpdate)) list[kept++] = i;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(n));
}

void Scene::routinePass() {
    const int64_t frame = Time::frameCount();
    const double now = Time::time();
    // Invocations added by the called methods lie beyond n and wait for a later frame.
    const size_t n = invocations_.size();
    for (size_t i = 0; i < n; ++i) {
        Invocation& inv = invocations_[i];
        if (inv.cancelled || frame < inv.notBeforeFrame || now < inv.due) continue;
        Component* c = inv.target.get();
        if (!c || c->destroyed_) {
            inv.cancelled = true;
            continue;
        }
        // Copied, and the entry brought up to date, before the call: the method may call invoke,
        // which can reallocate invocations_ and leave inv dangling.
        std::string method = inv.method;
        if (inv.repeat >= 0) {
            // Counted from the due time, not from now, so late frames cause no drift. With due 5.0
            // and repeat 2, a call at 5.3 sets 7.0. A repeat of 0 becomes one fixed step, and a
            // negative one means a single call.
            inv.due += std::max(inv.repeat, Time::kFixedDeltaTime);
            inv.notBeforeFrame = frame + 1;
        } else {
            inv.cancelled = true;
        }
        bool found = false;
        guarded(*c, "invoke", [&] { found = callOperation(*c, method, json::array()); });
        if (!found) {
            log::error("Invoke: {}:{} has no operation '{}'", c->gameObject().path(), c->typeName(), method);
            cancelInvoke(*c, &method);
        }
    }
    // Cancelling only sets a flag, so positions hold during the loop and entries are removed here.
    std::erase_if(invocations_, [](const Invocation& i) { return i.cancelled; });
    routines_.resumeDue();
}

void Scene::invoke(Component& c, const std::string& method, float delay, float repeat) {
    Invocation inv;
    inv.target = &c;
    inv.method = method;
    inv.due = Time::time() + std::max(0.0f, delay);
    inv.repeat = repeat;
    // Even with a delay of zero or less the method is not called in the current frame.
    inv.notBeforeFrame = Time::frameCount() + 1;
    invocations_.push_back(std::move(inv));
}

void Scene::cancelInvoke(const Component& c, const std::string* method) {
    for (auto& inv : invocations_)
        if (inv.target.get() == &c && (!method || inv.method == *method)) inv.cancelled = true;
}

bool Scene::isInvoking(const Component& c, const std::string& method) const {
    for (auto& inv : invocations_)
        if (!inv.cancelled && inv.target.get() == &c && inv.method == method) return true;
    return false;
}

GameObject* Scene::find(std::string_view nameOrPath, bool includeInactive) const {
    // One leading slash is optional, so "/Room/Lamp" and "Room/Lamp" mean the same; a lone "/"
    // finds nothing.
    if (!nameOrPath.empty() && nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
    if (nameOrPath.empty()) return nullptr;
    size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view first = nameOrPath.substr(0, slash);
        // "Room/Desk/Lamp" takes the root Room and looks for "Desk/Lamp" below it. Roots may share
        // a name, so the search goes on to the next one when the rest is not found.
        for (GameObject* r : roots_) {
            if (r->name() != first || r->pendingDestroy_) continue;
            if (Transform* t = r->transform_.find(nameOrPath.substr(slash + 1))) {
                GameObject& g = t->gameObject();
                if (includeInactive || g.activeInHierarchy_) return &g;
            }
        }
        return nullptr;
    }
    // By name: breadth of the whole scene in hierarchy order.
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Skipping an inactive object also skips its descendants, which cannot be active under it.
        if (!includeInactive && !o->activeInHierarchy_) continue;
        if (o->name() == nameOrPath && !o->pendingDestroy_) return o;
        auto& ch = o->transform_.children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
    auto all = findObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> Scene::findObjectsWithTag(std::string_view tag) const {
    auto it = std::find_if(tagLookups_.begin(), tagLookups_.end(), [&](const TagLookup& l) { return l.tag == tag; });
    // A cached answer holds only while hierarchyVersion_ stands still. Code that changes parents,
    // activity, tags or pending destruction must therefore move the version, or callers get stale
    // lists.
    if (it != tagLookups_.end() && it->version == hierarchyVersion_) return it->found;
    // Depth first over the active objects, as collectSubtree lists them, without the list.
    std::vector<GameObject*> out;
    auto visit = [&](auto& self, GameObject& o) -> void {
        if (!o.activeInHierarchy_) return;
        if (o.tag_ == tag && !o.pendingDestroy_) out.push_back(&o);
        for (Transform* c : o.transform_.children()) self(self, c->gameObject());
    };
    for (GameObject* r : roots_) visit(visit, *r);
    if (it == tagLookups_.end()) {
        // Tags come from scene data and code, so few; a bound keeps a stray caller from growing it.
        constexpr size_t kMaxTags = 32;
        // A 33rd tag pushes out the one that was added first. The erase invalidates the iterator,
        // and the insert below sets it anew.
        if (tagLookups_.size() >= kMaxTags) tagLookups_.erase(tagLookups_.begin());
        it = tagLookups_.insert(tagLookups_.end(), TagLookup{std::string(tag), 0, {}});
    }
    it->version = hierarchyVersion_;
    it->found = out;
    return out;
}

void Scene::destroy(GameObject* obj, float delay) {
    if (!obj) return;
    // Held as a Ref, so a target that is destroyed before its time reads as empty and endOfFrame
    // drops the entry. Without a delay the target still lives until the end of the frame.
    if (delay > 0) delayed_.push_back({Ref<Object>(obj), Time::time() + delay});
    else requestDestroy(obj);
}

void Scene::destroy(Component* c, float delay) {
    if (!c) return;
    if (delay > 0) delayed_.push_back({Ref<Object>(c), Time::time() + delay});
    else requestDestroy(c);
}

void Scene::requestDestroy(GameObject* obj) {
    // A second request in the same frame is ignored, so an object is queued once.
    if (obj->pendingDestroy_) return;
    obj->pendingDestroy_ = true;
    hierarchyChanged();
    destroyObjects_.emplace_back(obj);
}

void Scene::requestDestroy(Component* c) {
    if (c->destroyed_) return;
    // Set at the request, not at the actual removal, so wake already leaves the component alone.
    c->destroyed_ = true;
    hierarchyChanged();
    destroyComponents_.emplace_back(c);
}

void Scene::endOfFrame() {
    if (!delayed_.empty()) {
        const double now = Time::time();
        std::vector<DelayedDestroy> due;
        std::erase_if(delayed_, [&](const DelayedDestroy& d) {
            if (!d.target) return true;
            if (now < d.due) return false;
            due.push_back(d);
            return true;
        });
        for (auto& d : due) {
            Object* o = d.target.get();
            if (auto* g = dynamic_cast<GameObject*>(o)) requestDestroy(g);
            else if (auto* c = dynamic_cast<Component*>(o)) requestDestroy(c);
        }
    }
    // onDestroy may ask for more destroys; loop until settled.
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        // Components are handled before objects: destroyNow skips onDestroy for those already
        // marked destroyed, so one queued together with its object gets the hook here. Moving the
        // queue out lets hooks add new requests for the next round.
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& c : comps)
            if (Component* p = c.get()) destroyComponentNow(*p);
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        // Refs: an object may have gone already as a child of one destroyed before it.
        for (auto& o : objs)
            if (GameObject* p = o.get()) destroyNow(*p);
    }
    // Holes are closed only here, after the passes. From A, null, C the list becomes A, C and the
    // index of C goes from 2 to 1; the new epoch makes each pass rebuild its list.
    if (removedFromOrder_) {
        removedFromOrder_ = false;
        std::erase(order_, nullptr);
        for (size_t i = 0; i < order_.size(); ++i) order_[i]->orderIndex_ = i;
        ++orderEpoch_;
    }
}

void Scene::destroyComponentNow(Component& c) {
    GameObject& owner = *c.owner_;
    // The order matters: onDisable comes before onDestroy, and the routine frames are collected
    // while the component is still there. Removing it from its owner comes last, as the steps
    // before it still use c.
    disableComponent(c);
    routines_.stopAll(c);
    if (c.awoken_) guarded(c, "onDestroy", [&] { c.onDestroy(); });
    unlistFromOrder(c);
    cancelInvoke(c, nullptr);
    routines_.collect();
    owner.removeComponent(&c);
}

void Scene::destroyNow(GameObject& obj) {
    // The object may be gone already as a child of an earlier destroyed one.
    if (obj.activeInHierarchy_) deactivateSubtree(obj);
    std::vector<GameObject*> list;
    // Includes inactive objects, which also go with their parent; their components get onDestroy
    // only if they were awake once.
    collectSubtree(obj, list, false);
    for (GameObject* o : list) {
        o->pendingDestroy_ = true;
        for (auto& c : o->components_) {
            routines_.stopAll(*c);
            if (c->awoken_ && !c->destroyed_) {
                // Marked before the hook, so a destroy request made from inside onDestroy is
                // ignored.
                c->destroyed_ = true;
                guarded(*c, "onDestroy", [&] { c->onDestroy(); });
            }
            unlistFromOrder(*c);
            cancelInvoke(*c, nullptr);
        }
    }
    routines_.collect();
    hierarchyChanged();
    if (obj.transform_.parent_) obj.transform_.detachFromParent();
    else detachRoot(&obj);
    std::vector<const GameObject*> doomed(list.begin(), list.end());
    // Sorted so that a single sweep over objects_ can test each object by binary search instead of
    // scanning the doomed list.
    std::sort(doomed.begin(), doomed.end());
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& p) {
        return std::binary_search(doomed.begin(), doomed.end(), p.get());
    });
}

void Scene::unlistFromOrder(Component& c) {
    if (c.orderIndex_ < order_.size() && order_[c.orderIndex_] == &c) {
        // Nulled rather than erased, because the pass lists hold indices into order_. The test
        // above passes over a component that has no entry, such as one that never woke.
        order_[c.orderIndex_] = nullptr;
        removedFromOrder_ = true;
    }
}

GameObject* Scene::instantiate(GameObject& original, GameObject* parent) {
    std::vector<std::pair<Object*, Object*>> map;
    // Nothing wakes until the fields are copied and the parent is set, so an awake sees the
    // finished clone.
    suspendActivation();
    GameObject* clone = cloneTree(original, nullptr, map);
    std::sort(map.begin(), map.end());
    // A reference to something inside the copied tree is redirected to its counterpart, while one
    // to an outside object is kept. The map is sorted by original for this search.
    Remap remap = [&map](Object* o) -> Object* {
        auto it = std::lower_bound(map.begin(), map.end(), std::make_pair(o, static_cast<Object*>(nullptr)));
        return it != map.end() && it->first == o ? it->second : o;
    };
    // Fields are copied only after the whole tree exists, since a component may refer to an object
    // cloned later than itself. Pairs of game objects fail the cast and are skipped.
    for (auto& [from, to] : map) {
        auto* src = dynamic_cast<Component*>(from);
        if (!src || !src->type_) continue;
        auto* dst = static_cast<Component*>(to);
        for (const FieldInfo* f : src->type_->allFields()) f->copy(*src, *dst, remap);
        dst->enabled_ = src->enabled_;
    }
    // Attached after the copying, so cloning an object under itself does not make cloneTree walk
    // into its own clone.
    if (parent) clone->transform().setParent(&parent->transform(), false);
    resumeActivation();
    return clone;
}

GameObject* Scene::instantiate(GameObject& original, const glm::vec3& pos, const glm::quat& rot, GameObject* parent) {
    // An outer suspension around the one in the nested call, so components wake only after the
    // clone has its final position and rotation.
    suspendActivation();
    GameObject* clone = instantiate(original, parent);
    clone->transform().setPositionAndRotation(pos, rot);
    resumeActivation();
    return clone;
}

GameObject* Scene::cloneTree(GameObject& src, GameObject* parent, std::vector<std::pair<Object*, Object*>>& map) {
    // Only the top object is renamed: Lamp becomes Lamp(Clone), and its children keep their names.
    GameObject* o = createObject(parent ? src.name() : src.name() + "(Clone)", parent);
    map.emplace_back(&src, o);
    o->tag_ = src.tag_;
    // The tag was written directly after createObject, so cached tag lookups have to be made stale
    // again.
    hierarchyChanged();
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->transform_.setLocalPosition(src.transform_.localPosition());
    o->transform_.setLocalRotation(src.transform_.localRotation());
    o->transform_.setLocalScale(src.transform_.localScale());
    // For an original at local (1, 0, 0) under an unrotated, unscaled parent at (10, 0, 0), the
    // clone is placed at (11, 0, 0).
    if (!parent) {
        // The clone sits where the original is in the world, under no parent yet.
        o->transform_.setPosition(src.transform_.position());
        o->transform_.setRotation(src.transform_.rotation());
        o->transform_.setLocalScale(src.transform_.lossyScale());
    }
    for (auto& c : src.components_) {
        if (c->destroyed_) continue;
        // A component left out here gets no map entry, so copied references to it go on pointing
        // at the original.
        if (!c->type_ || !c->type_->create) {
            log::warn("Instantiate: {} of {} is not registered and is left out of the clone", c->typeName(), src.path());
            continue;
        }
        Component* copy = o->addComponent(c->type_->create());
        map.emplace_back(c.get(), copy);
    }
    for (Transform* child : src.transform_.children())
        if (!child->gameObject().pendingDestroy_) cloneTree(child->gameObject(), o, map);
    return o;
}

} // namespace iw

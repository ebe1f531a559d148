#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstdint>
#include <string_view>
#include <vector>

namespace iw {

class GameObject;

// Position, rotation and scale of an object relative to its parent, and the hierarchy itself.
// Axes as level designers know them: Y up, +Z forward, +X right (left-handed). Euler angles are
// degrees, applied Z, then X, then Y.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        changed();
    }
    void setLocalRotation(const glm::quat& r) {
        localRotation_ = glm::normalize(r);
        changed();
    }
    void setLocalScale(const glm::vec3& s) {
        localScale_ = s;
        changed();
    }
    glm::vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(const glm::vec3& deg) {
        localRotation_ = quatFromEuler(deg);
        changed();
    }

    // World values come from a cache that a change of this transform or of any parent marks stale.
    glm::vec3 position() const { return glm::vec3(world().matrix[3]); }
    glm::quat rotation() const { return world().rotation; }
    glm::vec3 lossyScale() const { return world().scale; }
    void setPosition(const glm::vec3& p);
    void setRotation(const glm::quat& r);
    glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const glm::vec3& deg) { setRotation(quatFromEuler(deg)); }
    void setPositionAndRotation(const glm::vec3& p, const glm::quat& r);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::mat4 localMatrix() const;
    const glm::mat4& localToWorldMatrix() const { return world().matrix; }
    glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 transformDirection(const glm::vec3& d) const { return rotation() * d; }
    glm::vec3 inverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }

    void translate(const glm::vec3& delta, bool worldSpace = false);
    void rotate(const glm::vec3& eulerDeg, bool worldSpace = false);
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    Transform* parent() const { return parent_; }
    GameObject* parentObject() const;
    Transform* root();
    // Keeps the world pose when worldPositionStays, else keeps the local values.
    void setParent(Transform* newParent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform& getChild(size_t i) const;
    const std::vector<Transform*>& children() const { return children_; }
    Transform* find(std::string_view path) const; // child path "a/b/c"
    size_t siblingIndex() const;
    void setSiblingIndex(size_t index);
    bool isChildOf(const Transform& ancestor) const;

    static glm::quat quatFromEuler(const glm::vec3& deg);
    static glm::vec3 eulerFromQuat(const glm::quat& q);

    // Grows whenever the world pose may have changed (own or a parent's change, reparenting).
    // Reading it brings the cache up to date, so the next change is always counted.
    uint32_t changeCount() const {
        world();
        return changes_;
    }

    // A watched transform that changes is queued once until drained, so a system can visit only
    // what moved instead of every object it knows. Watches are counted.
    void watch() { ++watchers_; }
    void unwatch() {
        if (watchers_ > 0) --watchers_;
    }
    bool watched() const { return watchers_ > 0; }
    // Calls f(Transform&) for each queued transform; f returns false to leave it queued (for
    // another system). Unwatched ones are dropped.
    template <class F>
    static void drainChanged(F&& f) {
        std::vector<Transform*>& queue = changeQueue();
        std::vector<Transform*> taken;
        taken.swap(queue);
        for (Transform* t : taken) {
            if (!t) continue;
            t->queued_ = false;
            if (t->watchers_ > 0 && !f(*t)) t->enqueue();
        }
        // Keep the capacity for the next drain.
        if (queue.empty()) {
            taken.clear();
            queue.swap(taken);
        }
    }
    static size_t queuedChangeCount() { return changeQueue().size(); }

private:
    friend class GameObject;
    friend class Scene;
    struct World {
        glm::mat4 matrix{1.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    void detachFromParent();
    const World& world() const {
        if (dirty_) refresh();
        return world_;
    }
    void refresh() const;
    // This transform's local values or parent changed: this and every child go stale.
    void changed();
    void enqueue();
    static std::vector<Transform*>& changeQueue();

    GameObject& owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable World world_;
    mutable bool dirty_ = true; // when set, every child is stale too
    bool queued_ = false;
    uint16_t watchers_ = 0;
    uint32_t changes_ = 0;
};

} // namespace iw

/*
 * Stores local position, rotation and scale in a hierarchy and derives world values from them on
 * demand. Setters write the local value and call changed(), which marks the transform and its
 * descendants stale and queues the watched ones. The next world read goes through world() to
 * refresh(), which brings the parent up to date first. World-space setters convert their argument
 * into the parent's space, so only local values are authoritative. The change queue is shared by
 * all transforms and emptied by drainChanged.
 */
#include "engine/core/Transform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>

namespace iw {
namespace {
float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // Rounding noise just below a full turn becomes 0: -0.0001 wraps to about 359.9999 and then
    // snaps.
    if (d >= 359.9995f) d = 0.0f;
    return d;
}
} // namespace

glm::quat Transform::quatFromEuler(const glm::vec3& deg) {
    glm::vec3 r = glm::radians(deg);
    return glm::normalize(glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                          glm::angleAxis(r.z, glm::vec3(0, 0, 1)));
}

glm::vec3 Transform::eulerFromQuat(const glm::quat& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q)); // m[col][row]
    float m12 = m[2][1];
    float x = std::asin(std::clamp(-m12, -1.0f, 1.0f));
    float y, z;
    // With pitch near 90 degrees up or down, yaw and roll turn about the same axis and cannot be
    // told apart, so the whole turn goes to y and z is 0.
    if (std::abs(m12) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
    return {wrapDegrees(d.x), wrapDegrees(d.y), wrapDegrees(d.z)};
}

Transform::~Transform() {
    if (!queued_) return;
    // The slot is nulled instead of erased; drainChanged skips null entries.
    for (Transform*& t : changeQueue())
        if (t == this) t = nullptr;
}

std::vector<Transform*>& Transform::changeQueue() {
    static std::vector<Transform*> queue;
    return queue;
}

void Transform::enqueue() {
    if (queued_) return;
    queued_ = true;
    changeQueue().push_back(this);
}

void Transform::changed() {
    // A stale transform has only stale children (refresh goes parent first), so the walk stops there.
    if (dirty_) return;
    dirty_ = true;
    // Counted only on the step from fresh to stale, so several sets without a world read between
    // them count once.
    ++changes_;
    if (watchers_ > 0) enqueue();
    for (Transform* c : children_) c->changed();
}

void Transform::refresh() const {
    const glm::mat4 local = localMatrix();
    if (parent_) {
        // Refreshing the parent first keeps the rule that a stale transform has no fresh child, on
        // which the early return in changed() depends.
        const World& p = parent_->world();
        world_.matrix = p.matrix * local;
        world_.rotation = glm::normalize(p.rotation * localRotation_);
        // Scales multiply per axis and ignore rotation, so under a rotated, unevenly scaled parent
        // this can differ from the scaling inside the matrix.
        world_.scale = p.scale * localScale_;
    } else {
        world_.matrix = local;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    dirty_ = false;
}

glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

void Transform::setPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.0f)) : p;
    changed();
}

void Transform::setRotation(const glm::quat& r) {
    // Solves parent * local = r for local.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * r : r);
    changed();
}

void Transform::setPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    setPosition(p);
    setRotation(r);
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}

void Transform::translate(const glm::vec3& delta, bool worldSpace) {
    setPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::rotate(const glm::vec3& eulerDeg, bool worldSpace) {
    glm::quat q = quatFromEuler(eulerDeg);
    if (worldSpace) {
        // Multiplying on the left turns about the world axes; the other branch multiplies on the
        // right, which turns about the object's own axes.
        setRotation(q * rotation());
    } else {
        localRotation_ = glm::normalize(localRotation_ * q);
        changed();
    }
}

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 f = target - position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation is kept.
    if (glm::dot(f, f) < 1e-12f) return;
    f = glm::normalize(f);
    glm::vec3 up = worldUp;
    // An up vector almost parallel to f would make the cross product vanish. World Y replaces it,
    // or Z when f itself points mostly along Y.
    if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    glm::vec3 r = glm::normalize(glm::cross(up, f)); // left-handed: right = up x forward
    glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    setRotation(glm::quat_cast(m));
}

GameObject* Transform::parentObject() const { return parent_ ? &parent_->gameObject() : nullptr; }

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform& Transform::getChild(size_t i) const {
    if (i >= children_.size())
        throw std::out_of_range("Transform child index " + std::to_string(i) + " out of bounds on '" +
                                owner_.name() + "' (" + std::to_string(children_.size()) + " children)");
    return *children_[i];
}

Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/a//b" equals "a/b", and an empty path returns this
        // transform.
        if (part.empty() || part == ".") continue;
        const Transform* next = nullptr;
        // Going above the root gives null, which ends the search with no result.
        if (part == "..") next = t->parent_;
        else
            for (Transform* c : t->children_)
                if (c->owner_.name() == part) { next = c; break; }
        t = next;
    }
    return const_cast<Transform*>(t);
}

size_t Transform::siblingIndex() const {
    // A root reports 0 whatever its place among the scene's roots.
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    // The index counts positions after the removal: in [a, b, c], moving a to 1 gives [b, a, c].
    // Too large an index means last.
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(index, s.size())), this);
    owner_.scene().hierarchyChanged();
}

bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

void Transform::detachFromParent() {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    parent_ = nullptr;
    changed();
    owner_.scene().hierarchyChanged();
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // isChildOf also accepts the transform itself, so parenting to itself throws too.
    if (newParent && newParent->isChildOf(*this))
        throw std::invalid_argument("cannot parent '" + owner_.name() + "' under its own descendant");
    // The world pose must be read before reparenting, while it still reflects the old parent.
    glm::vec3 p = position();
    glm::quat r = rotation();
    glm::vec3 s = lossyScale();
    owner_.reparent(newParent);
    if (worldPositionStays) {
        setPosition(p);
        setRotation(r);
        glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // World scale 6 under a parent of 2 becomes local 3. A parent axis of 0 cannot be divided
        // by, so the world value is stored as it is.
        localScale_ = glm::vec3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z);
        changed();
    }
}

} // namespace iw

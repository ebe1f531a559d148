#include "kits/locomotion/HeroCamera.h"
#include "kits/locomotion/HeroCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace iw::kits {

static const auto reg = registerComponent<HeroCamera>("HeroCamera", [](TypeBuilder<HeroCamera>& t) {
    t.field("target", &HeroCamera::target)
        .field("distance", &HeroCamera::distance)
        .field("minDistance", &HeroCamera::minDistance)
        .field("pivotHeight", &HeroCamera::pivotHeight)
        .field("angleX", &HeroCamera::angleX)
        .field("angleY", &HeroCamera::angleY)
        .field("minAngleY", &HeroCamera::minAngleY)
        .field("maxAngleY", &HeroCamera::maxAngleY)
        .field("limitSpeed", &HeroCamera::limitSpeed)
        .field("horizontalAxis", &HeroCamera::horizontalAxis)
        .field("verticalAxis", &HeroCamera::verticalAxis)
        .field("xSpeed", &HeroCamera::xSpeed)
        .field("ySpeed", &HeroCamera::ySpeed)
        .field("collisionRadius", &HeroCamera::collisionRadius)
        .field("collisionLayers", &HeroCamera::collisionLayers)
        .field("returnSpeed", &HeroCamera::returnSpeed)
        .field("shoulderOffset", &HeroCamera::shoulderOffset)
        .field("convergeDistance", &HeroCamera::convergeDistance)
        .op("SetPitchLimits", &HeroCamera::SetPitchLimits)
        .op("Snap", &HeroCamera::Snap);
});

namespace {
float moveToward(float from, float to, float step) {
    if (std::abs(to - from) <= step) return to;
    return from + (to > from ? step : -step);
}

// The target's own colliders never stop the camera.
bool partOf(const Collider* c, const GameObject* self) { return c && self && c->transform().isChildOf(self->transform()); }
} // namespace

GameObject* HeroCamera::targetObject() const {
    if (GameObject* t = target.get()) return t;
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (p->gameObject().getComponent<HeroCtrl>()) return &p->gameObject();
    return nullptr;
}

glm::vec3 HeroCamera::pivot() const {
    GameObject* t = targetObject();
    return t ? t->transform().position() + glm::vec3(0.0f, pivotHeight, 0.0f) : transform().position();
}

glm::quat HeroCamera::orbitRotation() const { return Transform::quatFromEuler({angleY, angleX, 0.0f}); }

void HeroCamera::SetPitchLimits(int minY, int maxY) {
    minAngleY = std::min(minY, maxY);
    maxAngleY = std::max(minY, maxY);
}

void HeroCamera::awake() {
    current_ = glm::length(glm::vec2(distance, shoulderOffset));
}

void HeroCamera::snap() {
    GameObject* t = targetObject();
    if (!t) return;
    glm::vec3 f = t->transform().forward();
    if (glm::length(glm::vec2(f.x, f.z)) > 1e-4f) angleX = glm::degrees(std::atan2(f.x, f.z));
    angleY = std::clamp(angleY, static_cast<float>(minAngleY), static_cast<float>(maxAngleY));
    current_ = glm::length(glm::vec2(distance, shoulderOffset));
    placed_ = false;
    place(0.0f);
}

// Distance the camera may keep along `dir` from the pivot: the nearest hit of five parallel
// rays, less the radius, never through the target itself.
float HeroCamera::clearDistance(const glm::vec3& from, const glm::vec3& dir, float wanted) {
    GameObject* self = targetObject();
    const float length = wanted + collisionRadius;
    PhysicsWorld* world = PhysicsWorld::instance();
    const int64_t step = world ? world->stepCount() : -1;
    const ClearanceQuery query{world, self, from, dir, wanted, collisionRadius, collisionLayers};
    const bool still = world && query == lastQuery_;
    lastQuery_ = query;
    // The five rays run inside this capsule, so only what overlaps it can stop them: nothing
    // there (but the target) means nothing is hit, as in most frames of play. A camera that
    // stands still before the same things, unmoved since an answer found after the physics
    // last placed them, gets that answer again. The margin covers boxes' rounded corners,
    // which overlaps see and rays do not.
    const float margin = 0.05f;
    std::vector<NearCollider> nowNear;
    for (Collider* c : Physics::overlapCapsule(from, from + dir * length, collisionRadius + margin, collisionLayers))
        if (!partOf(c, self)) {
            const ColliderBounds b = c->bounds();
            nowNear.push_back({Ref<Collider>(c), c->transform().changeCount(), b.min, b.max});
        }
    if (nowNear.empty()) {
        near_.clear();
        nearKnown_ = false;
        return wanted;
    }
    std::sort(nowNear.begin(), nowNear.end(), [](const NearCollider& a, const NearCollider& b) { return a.collider.get() < b.collider.get(); });
    const bool same = still && nearKnown_ && std::equal(nowNear.begin(), nowNear.end(), near_.begin(), near_.end(), [](const NearCollider& a, const NearCollider& b) {
        return a.collider.get() == b.collider.get() && a.changes == b.changes && a.min == b.min && a.max == b.max;
    });
    if (!same) {
        near_ = std::move(nowNear);
        nearKnown_ = true;
        nearSinceStep_ = step;
    } else if (answerStep_ > nearSinceStep_) {
        return answer_;
    }
    answer_ = castClearance(from, dir, wanted, self);
    answerStep_ = step;
    return answer_;
}

float HeroCamera::castClearance(const glm::vec3& from, const glm::vec3& dir, float wanted, const GameObject* self) const {
    glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), dir);
    if (glm::length(side) < 1e-4f) side = glm::vec3(1, 0, 0);
    side = glm::normalize(side);
    const glm::vec3 up = glm::normalize(glm::cross(dir, side));
    const glm::vec3 offsets[] = {glm::vec3(0.0f), side, -side, up, -up};
    float best = wanted;
    for (const glm::vec3& o : offsets) {
        const glm::vec3 start = from + o * collisionRadius;
        for (const RaycastHit& hit : Physics::raycastAll(start, dir, wanted + collisionRadius, collisionLayers)) {
            if (partOf(hit.collider, self)) continue;
            best = std::min(best, hit.distance - collisionRadius);
            break;
        }
    }
    return std::max(best, std::min(minDistance, wanted));
}

void HeroCamera::place(float dt) {
    const glm::vec3 p = pivot();
    const glm::quat rot = orbitRotation();
    const glm::vec3 forward = rot * glm::vec3(0, 0, 1);
    // The wanted spot behind (and beside) the pivot; walls along that line pull it in.
    const glm::vec3 wanted = -forward * distance + (rot * glm::vec3(1, 0, 0)) * shoulderOffset;
    const float reach = glm::length(wanted);
    const glm::vec3 back = wanted / reach;
    const float clear = clearDistance(p, back, reach);
    // Pull in at once so no wall is ever seen through; back out gently.
    if (!placed_ || clear < current_) current_ = clear;
    else current_ = moveToward(current_, clear, returnSpeed * dt);
    const glm::vec3 at = p + back * current_;
    glm::quat look = rot;
    if (shoulderOffset != 0.0f) {
        const glm::vec3 f = glm::normalize(p + forward * std::max(convergeDistance, 1.0f) - at);
        const glm::vec3 r = glm::normalize(glm::cross(rot * glm::vec3(0, 1, 0), f)); // left-handed: up x forward
        look = glm::quat_cast(glm::mat3(r, glm::cross(f, r), f));
    }
    transform().setPositionAndRotation(at, look);
    placed_ = true;
}

void HeroCamera::lateUpdate() {
    GameObject* t = targetObject();
    if (!t) return;
    // The first view is from behind the body, whichever way it was placed facing.
    if (!placed_) {
        glm::vec3 f = t->transform().forward();
        if (glm::length(glm::vec2(f.x, f.z)) > 1e-4f) angleX = glm::degrees(std::atan2(f.x, f.z));
    }
    const float dt = Time::deltaTime();
    angleX += std::clamp(Input::getAxis(horizontalAxis), -1.0f, 1.0f) * xSpeed * dt;
    angleX = std::fmod(angleX, 360.0f);
    const float lo = static_cast<float>(std::min(minAngleY, maxAngleY));
    const float hi = static_cast<float>(std::max(minAngleY, maxAngleY));
    // Inside the limits the look axis moves the pitch; outside them (the limits just changed)
    // it eases back and ignores the axis until it is in.
    if (angleY >= lo && angleY <= hi)
        angleY = std::clamp(angleY - std::clamp(Input::getAxis(verticalAxis), -1.0f, 1.0f) * ySpeed * dt, lo, hi);
    else if (angleY < lo)
        angleY = std::min(lo, angleY + limitSpeed * dt);
    else
        angleY = std::max(hi, angleY - limitSpeed * dt);
    place(dt);
}

} // namespace iw::kits

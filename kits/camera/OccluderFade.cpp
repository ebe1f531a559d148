#include "kits/camera/OccluderFade.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Frustum.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace iw::kits {

static const auto reg = registerComponent<OccluderFade>("OccluderFade", [](TypeBuilder<OccluderFade>& t) {
    t.field("target", &OccluderFade::target)
        .field("fadeTags", &OccluderFade::fadeTags)
        .field("lookHeights", &OccluderFade::lookHeights)
        .field("fadedAlpha", &OccluderFade::fadedAlpha)
        .field("fadeTime", &OccluderFade::fadeTime)
        .field("layers", &OccluderFade::layers)
        .field("viewSweep", &OccluderFade::viewSweep)
        .field("sweepAspect", &OccluderFade::sweepAspect);
});

namespace {
std::vector<MergedProps*>& owners() {
    static std::vector<MergedProps*> list;
    return list;
}
} // namespace

MergedProps::MergedProps() { owners().push_back(this); }
MergedProps::~MergedProps() { std::erase(owners(), this); }
const std::vector<MergedProps*>& MergedProps::all() { return owners(); }

GameObject* OccluderFade::propOf(GameObject* hit) const {
    for (GameObject* o = hit; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        for (const std::string& tag : fadeTags)
            if (o->compareTag(tag)) return o;
    return nullptr;
}

OccluderFade::Fade& OccluderFade::fadeFor(GameObject& prop, int merged, MergedProps* owner) {
    for (Fade& f : fades_)
        if (f.prop.get() == &prop && f.merged == merged) return f;
    Fade f;
    f.prop = &prop;
    f.merged = merged;
    f.owner = owner;
    if (!owner)
        for (MeshRenderer* r : prop.getComponentsInChildren<MeshRenderer>()) {
            // Its own copy of the look, so fading one lamp leaves the others that share it alone.
            const Material& m = r->material();
            f.parts.push_back({r, m.color.a, m.transparent});
            // Faded, it is still a solid thing: its shadow stays on the ground.
            if (!m.transparent) r->shadowWhenSeeThrough = true;
        }
    fades_.push_back(std::move(f));
    return fades_.back();
}

// The nearest MergedProps on the prop or above it, as getComponentInParent would find it, but
// looking only at the objects known to hold one: a city square's object carries hundreds of
// colliders, each of which that search would cast.
MergedProps* OccluderFade::ownerAbove(GameObject& prop) const {
    if (holders_.empty()) return nullptr;
    for (const Transform* t = &prop.transform(); t; t = t->parent())
        for (const auto& [holder, owner] : holders_)
            if (&holder->gameObject() == &t->gameObject()) {
                if (auto* found = t->gameObject().getComponent<MergedProps>()) return found;
                break;
            }
    return nullptr;
}

void OccluderFade::block(const Collider& hit) {
    GameObject* prop = fadingProp(hit);
    if (!prop) return;
    if (auto* owner = ownerAbove(*prop)) {
        // Keyed by the owner's object, so a prop met by a ray and by the sweep is one fade.
        const int merged = owner->propOf(hit);
        if (merged >= 0) fadeFor(dynamic_cast<Component&>(*owner).gameObject(), merged, owner).blocking = true;
        return;
    }
    fadeFor(*prop, -1, nullptr).blocking = true;
}

std::optional<OccluderFade::Slice> OccluderFade::sliceTo(GameObject& body) const {
    const Camera* cam = getComponent<Camera>();
    if (!cam || cam->orthographic) return std::nullopt;
    const glm::vec3 eye = transform().position(), forward = transform().forward();
    const float depth = glm::dot(body.transform().position() - eye, forward);
    if (depth <= cam->nearClipPlane) return std::nullopt;
    Slice s;
    s.view = cam->viewMatrix();
    s.fov = glm::radians(cam->fieldOfView);
    s.nearPlane = cam->nearClipPlane;
    s.depth = depth;
    s.tanHalfFov = std::tan(s.fov * 0.5f);
    return s;
}

namespace {
// How far the cast parts of a line reach into the slice, and how far inside its sides a line
// must run to be left to the sweep, so that rounding never drops what a hit there would fade.
constexpr float kSliceOverlap = 0.05f;
constexpr float kSliceInside = 0.98f;
// Boxes are grown by this before a line is tried against them.
constexpr float kBoxSlack = 0.01f;
} // namespace

// The sphere through the slice's far corners holds all of it.
float OccluderFade::reachOf(const Slice& slice) const {
    const float halfHeight = slice.depth * slice.tanHalfFov;
    return glm::length(glm::vec3(halfHeight * sweepAspect, halfHeight, slice.depth));
}

// The tagged prop a collider belongs to, unless it is part of the target: what block() fades.
GameObject* OccluderFade::fadingProp(const Collider& c) const {
    GameObject* thing = &c.gameObject();
    GameObject* body = target.get();
    if (body && thing->transform().isChildOf(body->transform())) return nullptr;
    return propOf(thing);
}

// Whether a piece of line well inside the sphere may meet something that could fade. What it
// would meet reaches into the sphere, so it is among what the sphere's query kept, and the line
// crosses its box.
bool OccluderFade::nearbyMayMeet(const glm::vec3& eye, const glm::vec3& from, const glm::vec3& to, float reach) const {
    if (glm::length(from - eye) > reach - kSliceOverlap || glm::length(to - eye) > reach - kSliceOverlap) return true;
    const glm::vec3 d = to - from;
    for (const Nearby& n : nearby_) {
        const Bounds& b = n.box;
        float t0 = 0.0f, t1 = 1.0f;
        bool misses = false;
        for (int k = 0; k < 3 && !misses; ++k) {
            const float lo = b.min[k] - kBoxSlack, hi = b.max[k] + kBoxSlack;
            if (std::abs(d[k]) < 1e-9f) {
                misses = from[k] < lo || from[k] > hi;
                continue;
            }
            float a = (lo - from[k]) / d[k], z = (hi - from[k]) / d[k];
            if (a > z) std::swap(a, z);
            t0 = std::max(t0, a);
            t1 = std::min(t1, z);
            misses = t0 > t1;
        }
        if (!misses) return true;
    }
    return false;
}

// A line from the lens to a point of the target. Where it runs inside the slice the sweep
// already meets whatever it meets (such a collider reaches into the slice), so with a slice
// only the parts before its near plane and beyond the target's depth are looked at, and those
// are cast only when something that could fade lies across them.
void OccluderFade::lookAt(const glm::vec3& eye, const glm::vec3& point, const Slice* slice) {
    const glm::vec3 to = point - eye;
    const float length = glm::length(to);
    if (length < 1e-3f) return;
    const glm::vec3 dir = to / length;
    auto cast = [&](const glm::vec3& from, float along) {
        for (const RaycastHit& hit : Physics::raycastAll(from, dir, along, layers))
            if (hit.collider) block(*hit.collider);
    };
    if (slice) {
        const glm::vec3 v(slice->view * glm::vec4(point, 1.0f));
        const float side = v.z * slice->tanHalfFov * kSliceInside;
        if (v.z > 0.0f && std::abs(v.y) <= side && std::abs(v.x) <= side * sweepAspect) {
            // Depth grows along the line in proportion, from 0 at the lens.
            const float perMetre = v.z / length;
            const float nearEnd = std::min(length, (slice->nearPlane + kSliceOverlap) / perMetre);
            const float farStart = (slice->depth - kSliceOverlap) / perMetre;
            if (farStart > nearEnd) {
                const float reach = reachOf(*slice);
                if (nearbyMayMeet(eye, eye, eye + dir * nearEnd, reach)) cast(eye, nearEnd);
                if (farStart < length && nearbyMayMeet(eye, eye + dir * farStart, point, reach))
                    cast(eye + dir * farStart, length - farStart);
                return;
            }
        }
    }
    cast(eye, length);
}

// What stands in the view between the lens and the target's depth.
void OccluderFade::sweepView(const Slice& slice) {
    const Frustum frustum(glm::perspectiveLH_NO(slice.fov, sweepAspect, slice.nearPlane, slice.depth) * slice.view);
    for (const Nearby& n : nearby_)
        if (frustum.intersects(n.box)) block(*n.collider);
    for (const auto& [holder, owner] : holders_) {
        if (!holder->isActiveAndEnabled()) continue;
        inView_.clear();
        owner->propsIn(frustum, inView_);
        for (int prop : inView_) fadeFor(holder->gameObject(), prop, owner).blocking = true;
    }
}

void OccluderFade::apply(Fade& f) {
    if (f.owner) {
        if (f.prop) f.owner->setPropAlpha(f.merged, f.alpha);
        return;
    }
    for (Part& p : f.parts)
        if (MeshRenderer* r = p.renderer.get()) {
            Material& m = r->material();
            m.color.a = p.alpha * f.alpha;
            m.transparent = p.transparent || f.alpha < 1.0f;
        }
}

void OccluderFade::restore(Fade& f) {
    f.alpha = 1.0f;
    apply(f);
}

void OccluderFade::lateUpdate() {
    for (Fade& f : fades_) f.blocking = false;
    holders_.clear();
    for (MergedProps* owner : MergedProps::all())
        if (auto* holder = dynamic_cast<Component*>(owner)) holders_.emplace_back(holder, owner);
    GameObject* body = target.get();
    if (body && body->activeInHierarchy()) {
        const glm::vec3 eye = transform().position();
        const std::optional<Slice> slice = viewSweep ? sliceTo(*body) : std::nullopt;
        nearby_.clear();
        if (slice)
            for (Collider* c : Physics::overlapSphere(eye, reachOf(*slice), layers)) {
                if (!fadingProp(*c)) continue; // block() would pass it by
                const ColliderBounds cb = c->bounds();
                Nearby& n = nearby_.emplace_back(Nearby{c, Bounds{}});
                n.box.add(cb.min);
                n.box.add(cb.max);
            }
        for (float h : lookHeights) lookAt(eye, body->transform().position() + glm::vec3(0.0f, h, 0.0f), slice ? &*slice : nullptr);
        if (slice) sweepView(*slice);
        nearby_.clear(); // nothing of it is kept past the frame
    }
    const float step = fadeTime > 0.0f ? Time::deltaTime() * (1.0f - fadedAlpha) / fadeTime : 1.0f;
    for (Fade& f : fades_) {
        const float wanted = f.blocking ? fadedAlpha : 1.0f;
        f.alpha = f.alpha < wanted ? std::min(wanted, f.alpha + step) : std::max(wanted, f.alpha - step);
        apply(f);
    }
    // Solid again: forgotten, drawn as authored.
    std::erase_if(fades_, [](const Fade& f) { return !f.prop || (!f.blocking && f.alpha >= 1.0f); });
}

// A camera switched off (another body on screen) leaves nothing see-through behind it.
void OccluderFade::onDisable() {
    for (Fade& f : fades_) restore(f);
    fades_.clear();
}

float OccluderFade::alphaOf(const GameObject& prop) const { return alphaOf(prop, -1); }

float OccluderFade::alphaOf(const GameObject& holder, int prop) const {
    for (const Fade& f : fades_)
        if (f.prop.get() == &holder && f.merged == prop) return f.alpha;
    return 1.0f;
}

} // namespace iw::kits

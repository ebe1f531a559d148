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
        }
    fades_.push_back(std::move(f));
    return fades_.back();
}

void OccluderFade::block(const Collider& hit) {
    GameObject* thing = &hit.gameObject();
    GameObject* body = target.get();
    if (body && thing->transform().isChildOf(body->transform())) return;
    GameObject* prop = propOf(thing);
    if (!prop) return;
    if (auto* owner = prop->getComponentInParent<MergedProps>()) {
        // Keyed by the owner's object, so a prop met by a ray and by the sweep is one fade.
        const int merged = owner->propOf(hit);
        if (merged >= 0) fadeFor(dynamic_cast<Component&>(*owner).gameObject(), merged, owner).blocking = true;
        return;
    }
    fadeFor(*prop, -1, nullptr).blocking = true;
}

// What stands in the view between the lens and the target's depth.
void OccluderFade::sweepView(GameObject& body) {
    const Camera* cam = getComponent<Camera>();
    if (!cam || cam->orthographic) return;
    const glm::vec3 eye = transform().position(), forward = transform().forward();
    const float depth = glm::dot(body.transform().position() - eye, forward);
    if (depth <= cam->nearClipPlane) return;
    const glm::mat4 view = cam->viewMatrix();
    const Frustum slice(glm::perspectiveLH_NO(glm::radians(cam->fieldOfView), sweepAspect, cam->nearClipPlane, depth) * view);
    // The sphere through the slice's far corners holds all of it.
    const float halfHeight = depth * std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    const float reach = glm::length(glm::vec3(halfHeight * sweepAspect, halfHeight, depth));
    for (Collider* c : Physics::overlapSphere(eye, reach, layers)) {
        const ColliderBounds cb = c->bounds();
        Bounds b;
        b.add(cb.min);
        b.add(cb.max);
        if (slice.intersects(b)) block(*c);
    }
    std::vector<int> inView;
    for (MergedProps* owner : MergedProps::all()) {
        auto* holder = dynamic_cast<Component*>(owner);
        if (!holder || !holder->isActiveAndEnabled()) continue;
        inView.clear();
        owner->propsIn(slice, inView);
        for (int prop : inView) fadeFor(holder->gameObject(), prop, owner).blocking = true;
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
    GameObject* body = target.get();
    if (body && body->activeInHierarchy()) {
        const glm::vec3 eye = transform().position();
        for (float h : lookHeights) {
            const glm::vec3 to = body->transform().position() + glm::vec3(0.0f, h, 0.0f) - eye;
            const float length = glm::length(to);
            if (length < 1e-3f) continue;
            for (const RaycastHit& hit : Physics::raycastAll(eye, to / length, length, layers))
                if (hit.collider) block(*hit.collider);
        }
        if (viewSweep) sweepView(*body);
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

#include "kits/camera/OccluderFade.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>

namespace iw::kits {

static const auto reg = registerComponent<OccluderFade>("OccluderFade", [](TypeBuilder<OccluderFade>& t) {
    t.field("target", &OccluderFade::target)
        .field("fadeTags", &OccluderFade::fadeTags)
        .field("lookHeights", &OccluderFade::lookHeights)
        .field("fadedAlpha", &OccluderFade::fadedAlpha)
        .field("fadeTime", &OccluderFade::fadeTime)
        .field("layers", &OccluderFade::layers);
});

GameObject* OccluderFade::propOf(GameObject* hit) const {
    for (GameObject* o = hit; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        for (const std::string& tag : fadeTags)
            if (o->compareTag(tag)) return o;
    return nullptr;
}

OccluderFade::Fade& OccluderFade::fadeFor(GameObject& prop) {
    for (Fade& f : fades_)
        if (f.prop.get() == &prop) return f;
    Fade f;
    f.prop = &prop;
    for (MeshRenderer* r : prop.getComponentsInChildren<MeshRenderer>()) {
        // Its own copy of the look, so fading one lamp leaves the others that share it alone.
        const Material& m = r->material();
        f.parts.push_back({r, m.color.a, m.transparent});
    }
    fades_.push_back(std::move(f));
    return fades_.back();
}

void OccluderFade::apply(Fade& f) {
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
            for (const RaycastHit& hit : Physics::raycastAll(eye, to / length, length, layers)) {
                GameObject* thing = hit.gameObject();
                if (!thing || thing->transform().isChildOf(body->transform())) continue;
                if (GameObject* prop = propOf(thing)) fadeFor(*prop).blocking = true;
            }
        }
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

float OccluderFade::alphaOf(const GameObject& prop) const {
    for (const Fade& f : fades_)
        if (f.prop.get() == &prop) return f.alpha;
    return 1.0f;
}

} // namespace iw::kits

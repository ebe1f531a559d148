/*
 * Char() records each renderer's colours once, and update() then blends from that record towards
 * soot by elapsed time.
 */
#include "kits/effects/Wreck.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>

namespace iw::kits {

static const auto reg = registerComponent<Wreck>("Wreck", [](TypeBuilder<Wreck>& t) {
    t.field("soot", &Wreck::soot).field("charTime", &Wreck::charTime).field("smoke", &Wreck::smoke).op("Char", &Wreck::Char);
});

// Runs once; a second call would record half-charred colours as the originals.
void Wreck::Char() {
    if (started_) return;
    started_ = true;
    elapsed_ = 0.0f;
    for (MeshRenderer* r : gameObject().getComponentsInChildren<MeshRenderer>()) {
        const Material& m = r->material(); // its own copy: the living keep their paint
        parts_.push_back({r, m.color, m.emission});
    }
    if (GameObject* s = smoke.get()) s->setActive(true);
    // update() returns before applying anything when charTime is zero or less, so the final look
    // is set here.
    if (charTime <= 0.0f) apply(1.0f);
}

void Wreck::apply(float k) {
    // With soot 0.25, half progress keeps 0.625 of the colour and full progress 0.25. Working from
    // the recorded colours keeps frames from compounding.
    const float keep = 1.0f - (1.0f - std::clamp(soot, 0.0f, 1.0f)) * k;
    for (Part& p : parts_)
        if (MeshRenderer* r = p.renderer.get()) {
            Material& m = r->material();
            m.color = Color(p.color.r * keep, p.color.g * keep, p.color.b * keep, p.color.a);
            m.emission = Color(p.emission.r * (1.0f - k), p.emission.g * (1.0f - k), p.emission.b * (1.0f - k), p.emission.a);
        }
}

void Wreck::update() {
    if (!started_) return;
    // Smoke rises, whichever way the wreck came to lie.
    if (GameObject* s = smoke.get()) s->transform().setRotation(glm::quat(1, 0, 0, 0));
    // progress() is capped at 1, so the last step lands exactly on the final look.
    if (elapsed_ >= charTime) return;
    elapsed_ += Time::deltaTime();
    apply(progress());
}

} // namespace iw::kits

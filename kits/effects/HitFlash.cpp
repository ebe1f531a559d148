#include "kits/effects/HitFlash.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>

namespace iw::kits {

static const auto reg = registerComponent<HitFlash>("HitFlash", [](TypeBuilder<HitFlash>& t) {
    t.field("color", &HitFlash::color)
        .field("strength", &HitFlash::strength)
        .field("duration", &HitFlash::duration)
        .op("Flash", &HitFlash::Flash);
});

// Renderers come and go (a model swapped for the chosen robot's): the list is made afresh
// whenever one of them is gone or none was taken yet.
void HitFlash::gather() {
    const bool stale = parts_.empty() || std::any_of(parts_.begin(), parts_.end(), [](const Part& p) { return !p.renderer; });
    if (!stale) return;
    apply(0.0f);
    parts_.clear();
    for (MeshRenderer* r : gameObject().getComponentsInChildren<MeshRenderer>()) {
        // Its own copy of the look: a flash on one body leaves the others sharing it dark.
        parts_.push_back({r, r->material().emission});
    }
}

void HitFlash::apply(float level) {
    for (Part& p : parts_)
        if (MeshRenderer* r = p.renderer.get()) {
            Color& e = r->material().emission;
            const float k = strength * level;
            e = Color(std::min(1.0f, p.base.r + color.r * k), std::min(1.0f, p.base.g + color.g * k),
                      std::min(1.0f, p.base.b + color.b * k), p.base.a);
        }
}

void HitFlash::Flash() {
    gather();
    left_ = duration;
    apply(1.0f);
}

void HitFlash::update() {
    if (left_ <= 0.0f) return;
    left_ = std::max(0.0f, left_ - Time::unscaledDeltaTime());
    apply(level());
}

void HitFlash::onDisable() {
    if (left_ > 0.0f) apply(0.0f);
    left_ = 0.0f;
}

} // namespace iw::kits

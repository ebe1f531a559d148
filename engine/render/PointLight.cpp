/*
 * Computes a light's brightness on demand. currentIntensity() starts from the base intensity,
 * scales it by how full the followed particle system is compared with its recent peak, then dims
 * it by a flicker wave. The peak is tracked inside that call, so the result depends on earlier
 * calls as well as on the current particle count.
 */
#include "engine/render/PointLight.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Live.h"
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace iw {

static const auto reg = registerComponent<PointLight>("PointLight", [](TypeBuilder<PointLight>& t) {
    t.field("color", &PointLight::color)
        .field("intensity", &PointLight::intensity)
        .field("range", &PointLight::range)
        .field("flicker", &PointLight::flicker)
        .field("followParticles", &PointLight::followParticles);
});

void PointLight::onEnable() {
    Live<PointLight>::add(this);
    peak_ = 0;
}
void PointLight::onDisable() { Live<PointLight>::remove(this); }
const std::vector<PointLight*>& PointLight::live() { return Live<PointLight>::all(); }

glm::vec3 PointLight::position() const { return transform().position(); }

ParticleSystem* PointLight::source() {
    if (!looked_) {
        // Set before the search so that a miss is remembered too. A particle system added after
        // the first lookup is not picked up.
        looked_ = true;
        source_ = gameObject().getComponent<ParticleSystem>();
        if (!source_)
            if (Transform* p = transform().parent()) source_ = p->gameObject().getComponent<ParticleSystem>();
    }
    return source_;
}

float PointLight::currentIntensity() {
    float k = std::max(intensity, 0.0f);
    if (followParticles) {
        ParticleSystem* ps = source();
        size_t n = ps && ps->isActiveAndEnabled() ? ps->particleCount() : 0;
        // With a peak of 100 particles and 25 left, the factor is sqrt(0.25), or half brightness.
        // Reaching zero forgets the peak, so the next burst is measured against its own.
        peak_ = std::max(peak_, n);
        if (n == 0) {
            peak_ = 0;
            return 0.0f;
        }
        // The square root keeps a thinning fire bright for most of its life.
        k *= std::sqrt(static_cast<float>(n) / static_cast<float>(peak_));
    }
    if (flicker > 0.0f) {
        // Two incommensurate waves per light, phased by its place, so fires do not pulse together.
        float t = static_cast<float>(Time::time());
        glm::vec3 p = position();
        float phase = p.x * 1.7f + p.z * 2.3f;
        // The weights keep w between 0 and 1, so a flicker of 0.4 varies the light between 60% and
        // 100%.
        float w = 0.5f + 0.25f * std::sin(t * 13.0f + phase) + 0.25f * std::sin(t * 7.3f + phase * 0.6f);
        k *= 1.0f - std::clamp(flicker, 0.0f, 1.0f) * w;
    }
    return k;
}

} // namespace iw

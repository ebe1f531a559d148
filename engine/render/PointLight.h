#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <vector>

namespace iw {

class ParticleSystem;

// A small light that falls off to nothing at `range` metres (fires, blasts, muzzle flashes).
// The renderer lights the scene with the few live point lights nearest the camera.
class PointLight : public Component {
public:
    Color color{1.0f, 0.6f, 0.25f, 1.0f};
    float intensity = 1.0f;
    float range = 8.0f;
    float flicker = 0.0f;          // 0–1: share of the intensity that wavers, on game time
    // Shines only while the ParticleSystem on this object or its parent has particles, scaled by
    // how many it has against the most it had: a muzzle flash's light goes with its shots, a
    // blast's light dies with its fireball.
    bool followParticles = false;

    // The intensity now, flicker and particles included (0 when dark).
    float currentIntensity();
    glm::vec3 position() const;

    static const std::vector<PointLight*>& live();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    ParticleSystem* source();
    ParticleSystem* source_ = nullptr;
    bool looked_ = false;
    size_t peak_ = 0;
};

} // namespace iw

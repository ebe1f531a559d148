#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <vector>

namespace iw {

// The sun: parallel light along the object's forward axis, with one shadow map that follows
// the main camera, and the sky/ground ambient that fills the shade. The first live Light is
// the sun; a scene without one is lit by a default sun.
class Light : public Component {
public:
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowStrength = 0.75f; // 0: no darkening, 1: shade gets ambient only
    float shadowDistance = 90.0f;  // metres from the camera that get shadows
    int shadowResolution = 2048;
    Color ambientSky{0.62f, 0.70f, 0.82f, 1.0f};
    Color ambientGround{0.42f, 0.38f, 0.34f, 1.0f};
    float ambientIntensity = 0.55f;

    glm::vec3 direction() const; // the way the light travels, unit length
    static Light* sun();

protected:
    void onEnable() override;
    void onDisable() override;
};

} // namespace iw

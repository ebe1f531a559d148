/*
 * Registers the light's fields under their scene data names and keeps enabled lights in the Live
 * list, from which the sun is picked.
 */
#include "engine/render/Light.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Live.h"

namespace iw {

static const auto lightReg = registerComponent<Light>("Light", [](TypeBuilder<Light>& t) {
    t.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("shadowStrength", &Light::shadowStrength)
        .field("shadowDistance", &Light::shadowDistance)
        .field("shadowResolution", &Light::shadowResolution)
        .field("ambientSky", &Light::ambientSky)
        .field("ambientGround", &Light::ambientGround)
        .field("ambientIntensity", &Light::ambientIntensity);
});

void Light::onEnable() { Live<Light>::add(this); }
void Light::onDisable() { Live<Light>::remove(this); }
glm::vec3 Light::direction() const { return glm::normalize(transform().forward()); }
// The front is the light enabled longest. Disabling it passes the role to the next one, and
// enabling it again puts it at the back.
Light* Light::sun() { return Live<Light>::all().empty() ? nullptr : Live<Light>::all().front(); }

} // namespace iw

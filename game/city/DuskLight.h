#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace iw {
class Camera;
}

namespace iw::game {

// The city at dusk while this is enabled: a low orange sun in the west, a sky going from deep
// blue to a warm horizon, fog of the horizon's colour and a dim blue ambient, so the lit windows,
// shop boards and lamps (the city's "Lights" batches, unshaded) stand out, and the windows that
// light up only at dusk (the "Evening lights" batches under `scenery`) come on. It takes over the
// sun (the first Light), the first Fog and the sky of every camera that draws one, cameras that
// switch on later included; disabled, it gives each back what it had.
class DuskLight : public Component {
public:
    Color skyTop{0.16f, 0.20f, 0.40f, 1.0f};
    Color skyHorizon{0.93f, 0.56f, 0.36f, 1.0f};
    Color skyGround{0.26f, 0.22f, 0.26f, 1.0f};
    Color sunColor{1.0f, 0.62f, 0.36f, 1.0f};
    float sunIntensity = 0.95f;
    glm::vec3 sunRotation{9.0f, 78.0f, 0.0f}; // the way its light travels: low, from the west
    Color ambientSky{0.44f, 0.46f, 0.66f, 1.0f};
    Color ambientGround{0.30f, 0.24f, 0.24f, 1.0f};
    float ambientIntensity = 0.65f;
    Color fogColor{0.80f, 0.54f, 0.42f, 1.0f};
    float fogStart = 220.0f;
    float fogEnd = 1250.0f;
    std::string scenery = "/Environment/City/Scenery"; // where the city's batches are

protected:
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

private:
    struct Sky {
        Ref<Camera> camera; // reads empty once the camera is destroyed
        Color top, horizon, ground;
    };
    void takeSkies();
    void lightsOn();
    std::vector<Ref<GameObject>> evening_;
    bool lightsOn_ = false;
    std::vector<Sky> skies_;
    bool sunTaken_ = false, fogTaken_ = false;
    Color sunColor_, ambientSky_, ambientGround_, fogColor_;
    float sunIntensity_ = 1, ambientIntensity_ = 1, fogStart_ = 0, fogEnd_ = 0;
    glm::vec3 sunRotation_{0.0f};
};

} // namespace iw::game

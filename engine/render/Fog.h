#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace iw {

// Haze toward the horizon; the first live Fog applies to every camera.
class Fog : public Component {
public:
    Color color{0.80f, 0.87f, 0.93f, 1.0f};
    float start = 60.0f;
    float end = 420.0f;
    static Fog* current();

protected:
    void onEnable() override;
    void onDisable() override;
};

} // namespace iw

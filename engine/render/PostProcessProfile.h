#pragma once
#include "engine/core/Component.h"

namespace iw {

// Screen effects of the camera on the same object, applied over that camera's viewport after
// it drew. Effects switch on and off at run time (the boost's chromatic aberration).
class PostProcessProfile : public Component {
public:
    bool chromaticAberration = false;
    float chromaticIntensity = 1.0f; // 1: colour fringes of about 1% of the screen at the edges
    float vignette = 0.0f;           // 0..1 darkening toward the corners

    void setChromaticAberration(bool on) { chromaticAberration = on; }
    bool anyEffect() const { return chromaticAberration || vignette > 0.0f; }
};

} // namespace iw

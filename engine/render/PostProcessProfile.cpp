/*
 * Registers the profile's three effect fields, along with the setter that switches chromatic
 * aberration, under a type name, once, while the program's static objects are being initialised.
 */
#include "engine/render/PostProcessProfile.h"
#include "engine/core/TypeRegistry.h"

namespace iw {

static const auto reg = registerComponent<PostProcessProfile>("PostProcessProfile", [](TypeBuilder<PostProcessProfile>& t) {
    t.field("chromaticAberration", &PostProcessProfile::chromaticAberration)
        .field("chromaticIntensity", &PostProcessProfile::chromaticIntensity)
        .field("vignette", &PostProcessProfile::vignette)
        .op("setChromaticAberration", &PostProcessProfile::setChromaticAberration);
});

} // namespace iw

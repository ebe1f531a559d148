/*
 * Multiplies a graphic's own colour by its tint to get the colour it is drawn with; opacity is
 * clamped to 0..1 and scales only the alpha.
 */
#include "engine/ui/Graphic.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>

namespace iw::ui {

static const auto reg = registerComponent<Graphic>("Graphic", [](TypeBuilder<Graphic>& t) {
    t.field("color", &Graphic::color).field("opacity", &Graphic::opacity).field("raycastTarget", &Graphic::raycastTarget);
});

Color Graphic::drawColor() const {
    float a = color.a * tint.a * std::clamp(opacity, 0.0f, 1.0f);
    return {color.r * tint.r, color.g * tint.g, color.b * tint.b, a};
}

} // namespace iw::ui

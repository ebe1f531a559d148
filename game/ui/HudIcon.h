#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"

#include <memory>
#include <string>

namespace iw {
class Texture;
}

namespace iw::game {

// A HUD symbol drawn as an image instead of a font glyph, so it looks the same whatever font
// is installed: the Image on its object gets a texture painted from the shape's outline
// ("arrowUp", "arrowDown", "arrowLeft", "arrowRight", "boost", "heart", "bolt", "star", "play",
// "check", "cross"),
// in `color` with an optional `outlineColor` rim `outlineWidth` of the icon's size wide.
class HudIcon : public Component {
public:
    std::string shape = "star";
    Color color = Color::white();
    Color outlineColor = Color::clear();
    float outlineWidth = 0.0f; // share of the icon's side

    // The painted texture (cached per shape and colours); nullptr for an unknown shape.
    static std::shared_ptr<Texture> texture(const std::string& shape, Color fill, Color outline, float outlineWidth);
    static bool knows(const std::string& shape);

protected:
    void awake() override;
};

} // namespace iw::game

#pragma once
#include "engine/core/Color.h"
#include "engine/ui/Font.h"

#include <functional>
#include <glm/glm.hpp>
#include <string>

namespace iw {
class GameObject;
namespace ui {
class Button;
class Image;
class Slider;
class Text;
} // namespace ui
} // namespace iw

// Builders for the options screens, whose rows depend on the binding table and the control
// sets, so they are made in code in the look of the settings panel's scene data.
namespace iw::game::optionsui {

constexpr Color hex(unsigned rgb, float a = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, a};
}
inline constexpr Color kPanel = hex(0x13213a), kGold = hex(0xffb020), kOrange = hex(0xff8a1e), kSlate = hex(0x3a4d68),
                       kWell = hex(0x0a1424), kInk = hex(0xe6eef8), kConflict = hex(0xe0452e), kFrame = hex(0xffffff, 0.63f);

// A RectTransform child; anchors and pivot as in the scene files, position and size in canvas units.
GameObject* rect(GameObject* parent, const std::string& name, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                 glm::vec2 position, glm::vec2 size);
// A child anchored at one point of its parent (0..1), centred there.
inline GameObject* placed(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    return rect(parent, name, anchor, anchor, {0.5f, 0.5f}, position, size);
}
ui::Image* image(GameObject* o, Color c, float cornerRadius = 0.0f, float border = 0.0f, Color borderColor = Color::clear());
ui::Text* label(GameObject* parent, const std::string& text, float size, Color c = kInk,
                ui::TextAnchor align = ui::TextAnchor::MiddleCenter, ui::FontStyle style = ui::FontStyle::Bold);
// A rounded button with a centred label (child "Label").
ui::Button* button(GameObject* parent, const std::string& name, const std::string& text, glm::vec2 anchor, glm::vec2 position,
                   glm::vec2 size, Color fill, std::function<void()> onClick, float fontSize = 34.0f);
// A settings-style slider (track, fill, handle) calling `changed` with each new value.
ui::Slider* slider(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 position, float width, float minValue,
                   float maxValue, bool wholeNumbers, std::function<void(float)> changed);
// Recolours a button made by button() to show whether it is the chosen one.
void setChosen(ui::Button* b, bool chosen, Color on = kOrange, Color off = kSlate);
void setLabel(ui::Button* b, const std::string& text);

} // namespace iw::game::optionsui

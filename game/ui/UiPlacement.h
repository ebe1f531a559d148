#pragma once
#include "engine/ui/Rect.h"

namespace iw {
class GameObject;
}

namespace iw::ui {
class Canvas;
}

namespace iw::game {

// Where the UI system will lay an object out this frame, worked out before it does: the area
// of the object's canvas in canvas units (the safe area less any advert strip, divided by the
// canvas's scale) and the object's own rect in those units or in screen pixels. Layout
// components use it so that a screen shown this frame is already in its final shape.
struct UiPlacement {
    ui::Canvas* canvas = nullptr;
    ui::Rect area;   // the canvas in its units, from (0, 0)
    ui::Rect pixels; // the canvas's root rect on screen
    float unit = 1.0f;

    // False when the object has no canvas above it or the UI system is not running.
    static bool of(const GameObject& o, UiPlacement& out);
    // The object's rect (scales of its parents and its own left out) in canvas units.
    ui::Rect rectOf(const GameObject& o) const;
    ui::Rect toPixels(const ui::Rect& units) const {
        return {pixels.min + units.min * unit, pixels.min + units.max * unit};
    }
};

} // namespace iw::game

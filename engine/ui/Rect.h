#pragma once
#include <glm/glm.hpp>

namespace iw::ui {

// An axis-aligned rectangle in screen pixels: origin at the bottom-left corner of the frame,
// y up (as GL draws it). Pointer positions given to the UI use the same space.
struct Rect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    static Rect fromSize(glm::vec2 origin, glm::vec2 size) { return {origin, origin + size}; }
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    // Half-open on the far edges, so two touching rects never both own a point.
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
    glm::vec2 at(glm::vec2 normalized) const { return min + size() * normalized; }
    bool operator==(const Rect&) const = default;
};

} // namespace iw::ui

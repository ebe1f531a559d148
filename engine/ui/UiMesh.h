#pragma once
#include "engine/core/Color.h"
#include "engine/ui/Rect.h"

#include <glm/glm.hpp>
#include <span>
#include <vector>

namespace iw {
class Texture;
}

namespace iw::ui {

struct FontPage;

// One vertex of the UI batch. Rect shapes carry their rect (centre-relative position and half
// size) so the fragment shader can round corners and draw borders with a distance field,
// whatever polygon the fill cut out of the rect.
struct UiVertex {
    glm::vec2 pos;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local;
    glm::vec2 half;
    float radius;
    float border;
    glm::vec4 borderColor;
    float glyph; // 1: alpha from the font page, 0: colour from the texture
};

// A run of triangles that share one picture texture and one font page.
struct UiBatch {
    Texture* texture = nullptr;    // nullptr: white (solid colour)
    const FontPage* font = nullptr; // nullptr: none needed
    bool textureSet = false;
    size_t first = 0;
    size_t count = 0;
};

// The canvas geometry of a frame, built without GL so layout, batching and their cost can be
// tested and measured headless.
class UiMesh {
public:
    struct Shape {
        Rect rect;                 // the whole rect (fills cut polygons out of it)
        float radius = 0;          // pixels
        float border = 0;          // pixels
        Color borderColor = Color::clear();
        Texture* texture = nullptr;
        glm::vec2 uvMin{0.0f}, uvMax{1.0f};
    };

    void clear();
    // A convex polygon (fan from its first point) inside `shape.rect`.
    void polygon(const Shape& shape, std::span<const glm::vec2> points, const Color& color);
    void rect(const Shape& shape, const Rect& part, const Color& color);
    void glyph(const FontPage& page, const Rect& quad, glm::vec2 uv0, glm::vec2 uv1, const Color& color);

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<UiBatch>& batches() const { return batches_; }

private:
    UiBatch& batchFor(Texture* texture, bool needsTexture, const FontPage* font);
    UiVertex shapeVertex(const Shape& s, glm::vec2 p, const glm::vec4& color) const;

    std::vector<UiVertex> vertices_;
    std::vector<UiBatch> batches_;
};

} // namespace iw::ui

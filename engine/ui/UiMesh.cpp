/*
 * Collects shapes and glyph quads as one flat triangle list, cut into batches that each need at
 * most one texture and one font page. The polygon and glyph calls get a batch from batchFor,
 * append vertices, then set its count from the new end of the list. Only the last batch is ever
 * extended, so triangles keep the order of the calls.
 */
#include "engine/ui/UiMesh.h"

#include <algorithm>

namespace iw::ui {

void UiMesh::clear() {
    vertices_.clear();
    batches_.clear();
}

// Joins the last batch if its texture and font slots are unset or already match. Text, then a
// textured rect, then text from the same page thus share one batch. A null texture with textureSet
// true is a real choice, so a textured rect after a solid one starts a new batch.
UiBatch& UiMesh::batchFor(Texture* texture, bool needsTexture, const FontPage* font) {
    if (!batches_.empty()) {
        UiBatch& b = batches_.back();
        bool texOk = !needsTexture || !b.textureSet || b.texture == texture;
        bool fontOk = !font || !b.font || b.font == font;
        if (texOk && fontOk) {
            if (needsTexture) {
                b.texture = texture;
                b.textureSet = true;
            }
            if (font) b.font = font;
            return b;
        }
    }
    UiBatch b;
    b.texture = texture;
    b.textureSet = needsTexture;
    b.font = font;
    b.first = vertices_.size();
    batches_.push_back(b);
    return batches_.back();
}

UiVertex UiMesh::shapeVertex(const Shape& s, glm::vec2 p, const glm::vec4& color) const {
    // The floor avoids a division by zero for a rect with no width or height.
    glm::vec2 size = glm::max(s.rect.size(), glm::vec2(1e-6f));
    glm::vec2 t = (p - s.rect.min) / size;
    UiVertex v{};
    v.pos = p;
    v.uv = s.uvMin + (s.uvMax - s.uvMin) * t;
    v.color = color;
    v.local = p - s.rect.center();
    v.half = s.rect.size() * 0.5f;
    // A 100 by 20 rect asking for radius 30 gets 10, half its short side.
    v.radius = std::min(s.radius, std::min(v.half.x, v.half.y));
    v.border = s.border;
    v.borderColor = s.borderColor.vec();
    v.glyph = 0.0f;
    return v;
}

void UiMesh::polygon(const Shape& shape, std::span<const glm::vec2> points, const Color& color) {
    if (points.size() < 3) return;
    UiBatch& b = batchFor(shape.texture, true, nullptr);
    glm::vec4 c = color.vec();
    UiVertex first = shapeVertex(shape, points[0], c);
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        vertices_.push_back(first);
        vertices_.push_back(shapeVertex(shape, points[i], c));
        vertices_.push_back(shapeVertex(shape, points[i + 1], c));
    }
    b.count = vertices_.size() - b.first;
}

void UiMesh::rect(const Shape& shape, const Rect& part, const Color& color) {
    const glm::vec2 pts[4] = {part.min, {part.max.x, part.min.y}, part.max, {part.min.x, part.max.y}};
    polygon(shape, pts, color);
}

void UiMesh::glyph(const FontPage& page, const Rect& q, glm::vec2 uv0, glm::vec2 uv1, const Color& color) {
    UiBatch& b = batchFor(nullptr, false, &page);
    glm::vec4 c = color.vec();
    auto vert = [&](glm::vec2 p, glm::vec2 uv) {
        UiVertex v{};
        v.pos = p;
        v.uv = uv;
        v.color = c;
        v.glyph = 1.0f;
        return v;
    };
    // Glyph quads come in y-up space; uv0 is the top-left texel row of the glyph.
    UiVertex a = vert({q.min.x, q.max.y}, uv0);
    UiVertex bq = vert({q.max.x, q.max.y}, {uv1.x, uv0.y});
    UiVertex cq = vert({q.max.x, q.min.y}, uv1);
    UiVertex d = vert({q.min.x, q.min.y}, {uv0.x, uv1.y});
    vertices_.insert(vertices_.end(), {a, bq, cq, a, cq, d});
    b.count = vertices_.size() - b.first;
}

} // namespace iw::ui

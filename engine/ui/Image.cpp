/*
 * Turns an image's settings into one polygon for the UI mesh. buildMesh() takes the rect and pixel
 * scale of the last layout, asks fillPolygon() for the part the fill leaves, and passes it on with
 * the corner radius, border and texture. The shape keeps the full rect even when the polygon
 * covers only part of it. Layout must therefore be set before the mesh is built.
 */
#include "engine/ui/Image.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiMesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace iw {
namespace {
constexpr ui::NamedEnumTraits<ui::FillMethod, 4>::Names kFillNames{{{"none", ui::FillMethod::None},
                                                                   {"horizontal", ui::FillMethod::Horizontal},
                                                                   {"vertical", ui::FillMethod::Vertical},
                                                                   {"radial", ui::FillMethod::Radial}}};
}
void FieldTraits<ui::FillMethod>::read(ui::FillMethod& v, const json& j, FieldContext*) {
    ui::NamedEnumTraits<ui::FillMethod, 4>::read(v, j, kFillNames, "fill method");
}
json FieldTraits<ui::FillMethod>::write(const ui::FillMethod& v) {
    return ui::NamedEnumTraits<ui::FillMethod, 4>::write(v, kFillNames);
}
} // namespace iw

namespace iw::ui {

// A named struct because Image declares it a friend, which lets the registration reach the private
// fillAmount_.
struct ImageRegistration {
    static const TypeInfo& run() {
        return registerComponent<Image>("Image", [](TypeBuilder<Image>& t) {
            t.base("Graphic")
                .field("sprite", &Image::sprite)
                .field("cornerRadius", &Image::cornerRadius)
                .field("borderWidth", &Image::borderWidth)
                .field("borderColor", &Image::borderColor)
                .field("fillMethod", &Image::fillMethod)
                .field("fillOrigin", &Image::fillOrigin)
                .field("fillClockwise", &Image::fillClockwise)
                .field("fillAmount", &Image::fillAmount_)
                .op("setFillAmount", &Image::setFillAmount);
        });
    }
};
static const auto& reg = ImageRegistration::run();

void Image::setFillAmount(float amount) {
    // NaN needs its own test, since std::clamp would let it through.
    fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

namespace {
// Where a ray from the rect's centre at `angle` (radians, y up) leaves the rect.
glm::vec2 boundaryAt(const Rect& r, float angle) {
    glm::vec2 d{std::cos(angle), std::sin(angle)};
    glm::vec2 h = r.size() * 0.5f;
    // The huge value stands for a ray that never meets that pair of sides, so the min below picks
    // the other pair. In a 200x100 rect, angle 0 gives tx = 100 and a point 100 right of the
    // centre.
    float tx = std::abs(d.x) > 1e-6f ? h.x / std::abs(d.x) : 1e30f;
    float ty = std::abs(d.y) > 1e-6f ? h.y / std::abs(d.y) : 1e30f;
    return r.center() + d * std::min(tx, ty);
}
} // namespace

std::vector<glm::vec2> Image::fillPolygon(const Rect& r) const {
    float fill = fillAmount();
    std::vector<glm::vec2> pts;
    auto quad = [&](Rect q) {
        pts = {q.min, {q.max.x, q.min.y}, q.max, {q.min.x, q.max.y}};
    };
    switch (fillMethod) {
    case FillMethod::None:
        quad(r);
        return pts;
    case FillMethod::Horizontal: {
        if (fill <= 0) return pts;
        Rect q = r;
        float w = r.width() * fill;
        if (fillOrigin == 1) q.min.x = r.max.x - w;
        else q.max.x = r.min.x + w;
        quad(q);
        return pts;
    }
    case FillMethod::Vertical: {
        if (fill <= 0) return pts;
        Rect q = r;
        float h = r.height() * fill;
        if (fillOrigin == 1) q.min.y = r.max.y - h;
        else q.max.y = r.min.y + h;
        quad(q);
        return pts;
    }
    case FillMethod::Radial: {
        if (fill <= 0) return pts;
        // A full sweep would start and end on the same boundary point, so the plain rect is used
        // instead.
        if (fill >= 1) {
            quad(r);
            return pts;
        }
        const float pi = glm::pi<float>();
        const float starts[4] = {-pi / 2, 0, pi / 2, pi};
        float start = starts[std::clamp(fillOrigin, 0, 3)];
        float dir = fillClockwise ? -1.0f : 1.0f;
        float sweep = fill * 2 * pi;
        // Exact for a rect: the sweep's ends plus every corner it passes.
        std::vector<float> offsets{0.0f};
        glm::vec2 h = r.size() * 0.5f;
        float corner = std::atan2(h.y, h.x);
        const float corners[4] = {corner, pi - corner, pi + corner, 2 * pi - corner};
        for (float c : corners) {
            // Distance from the start to the corner in the sweep's direction. Adding 4 pi keeps
            // the fmod argument positive, as the difference can reach -2.5 pi. In a square filled
            // clockwise from the top, the upper right corner gives (pi/4 - pi/2) * -1 = pi/4, so a
            // half fill passes it.
            float off = std::fmod((c - start) * dir + 4 * pi, 2 * pi);
            if (off > 0 && off < sweep) offsets.push_back(off);
        }
        offsets.push_back(sweep);
        // The corners were added in a fixed order, but the outline needs them in the order the
        // sweep meets them.
        std::sort(offsets.begin(), offsets.end());
        pts.push_back(r.center());
        for (float off : offsets) pts.push_back(boundaryAt(r, start + dir * off));
        // A fan from the centre: keep it counter-clockwise for a consistent winding.
        if (fillClockwise) std::reverse(pts.begin() + 1, pts.end());
        return pts;
    }
    }
    return pts;
}

void Image::buildMesh(UiMesh& mesh) const {
    Color c = drawColor();
    // A transparent fill alone is not enough to skip drawing, because the border has its own
    // colour.
    if (c.a <= 0.0f && (borderWidth <= 0 || borderColor.a <= 0)) return;
    const Rect& r = rect();
    if (r.width() <= 0 || r.height() <= 0) return;
    std::vector<glm::vec2> pts = fillPolygon(r);
    if (pts.size() < 3) return;
    UiMesh::Shape s;
    s.rect = r;
    // Converts canvas units to pixels; the vertical scale serves both radius and border, so
    // corners stay round.
    float unit = pixelScale().y;
    s.radius = std::max(0.0f, cornerRadius) * unit;
    s.border = std::max(0.0f, borderWidth) * unit;
    Color bc = borderColor;
    // The border fades with opacity and the tint's alpha, but keeps its own red, green and blue
    // and ignores the alpha of color.
    bc.a *= std::clamp(opacity, 0.0f, 1.0f) * tint.a;
    s.borderColor = bc;
    s.texture = sprite.get();
    mesh.polygon(s, pts, c);
}

} // namespace iw::ui

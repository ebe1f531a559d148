#include "game/ui/HudIcon.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <map>
#include <vector>

namespace iw::game {

static const auto reg = registerComponent<HudIcon>("HudIcon", [](TypeBuilder<HudIcon>& t) {
    t.field("shape", &HudIcon::shape)
        .field("color", &HudIcon::color)
        .field("outlineColor", &HudIcon::outlineColor)
        .field("outlineWidth", &HudIcon::outlineWidth);
});

namespace {

using Polygon = std::vector<glm::vec2>; // in -1..1, y up

Polygon rotated(Polygon p, float quarterTurns) {
    const float a = quarterTurns * glm::half_pi<float>(), c = std::cos(a), s = std::sin(a);
    for (auto& v : p) v = {c * v.x - s * v.y, s * v.x + c * v.y};
    return p;
}

Polygon moved(Polygon p, glm::vec2 by) {
    for (auto& v : p) v += by;
    return p;
}

const Polygon kArrow = {{0, 0.92f}, {0.8f, 0.1f}, {0.3f, 0.1f}, {0.3f, -0.88f}, {-0.3f, -0.88f}, {-0.3f, 0.1f}, {-0.8f, 0.1f}};
const Polygon kChevron = {{-0.25f, 0.8f}, {0.3f, 0}, {-0.25f, -0.8f}, {-0.62f, -0.8f}, {-0.07f, 0}, {-0.62f, 0.8f}};
const Polygon kBolt = {{0.2f, 0.95f}, {-0.6f, -0.08f}, {-0.05f, -0.08f}, {-0.22f, -0.95f}, {0.6f, 0.12f}, {0.05f, 0.12f}};
const Polygon kPlay = {{-0.55f, 0.82f}, {0.85f, 0}, {-0.55f, -0.82f}};
const Polygon kCheck = {{-0.92f, 0.05f}, {-0.6f, 0.37f}, {-0.28f, 0.05f}, {0.6f, 0.82f}, {0.92f, 0.5f}, {-0.28f, -0.68f}};
// One bar of a cross; the other is the same turned a quarter.
const Polygon kBar = {{-0.62f, 0.82f}, {0.82f, -0.62f}, {0.62f, -0.82f}, {-0.82f, 0.62f}};

Polygon star() {
    Polygon p;
    for (int i = 0; i < 10; ++i) {
        const float a = glm::half_pi<float>() + static_cast<float>(i) * glm::pi<float>() / 5.0f;
        const float r = i % 2 == 0 ? 0.96f : 0.4f;
        p.push_back({r * std::cos(a), r * std::sin(a) - 0.05f});
    }
    return p;
}

Polygon heart() {
    Polygon p;
    // 48 points keep the curve smooth at the sizes the HUD draws it.
    for (int i = 0; i < 48; ++i) {
        const float t = static_cast<float>(i) / 48.0f * glm::two_pi<float>();
        const float x = 16.0f * std::pow(std::sin(t), 3.0f);
        const float y = 13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
        p.push_back({x / 17.0f, (y + 2.0f) / 17.0f});
    }
    return p;
}

std::vector<Polygon> shapeOf(const std::string& name) {
    if (name == "arrowUp") return {kArrow};
    if (name == "arrowLeft") return {rotated(kArrow, 1)};
    if (name == "arrowDown") return {rotated(kArrow, 2)};
    if (name == "arrowRight") return {rotated(kArrow, 3)};
    if (name == "boost") return {moved(kChevron, {-0.22f, 0}), moved(kChevron, {0.42f, 0})};
    if (name == "heart") return {heart()};
    if (name == "bolt") return {kBolt};
    if (name == "star") return {star()};
    if (name == "play") return {kPlay};
    if (name == "check") return {kCheck};
    if (name == "cross") return {kBar, rotated(kBar, 1)};
    return {};
}

// Signed distance to the union of the polygons (negative inside), in the polygons' units.
float distance(const std::vector<Polygon>& shapes, glm::vec2 p) {
    float best = 1e9f;
    for (const Polygon& poly : shapes) {
        float d = 1e9f;
        bool inside = false;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const glm::vec2 a = poly[j], b = poly[i], ab = b - a;
            const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
            d = std::min(d, glm::length(p - (a + ab * t)));
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * ab.x) inside = !inside;
        }
        best = std::min(best, inside ? -d : d);
    }
    return best;
}

} // namespace

bool HudIcon::knows(const std::string& shape) { return !shapeOf(shape).empty(); }

std::shared_ptr<Texture> HudIcon::texture(const std::string& shape, Color fill, Color outline, float outlineWidth) {
    static std::map<std::string, std::shared_ptr<Texture>> cache;
    const std::string key = fmt::format("{}|{},{},{},{}|{},{},{},{}|{}", shape, fill.r, fill.g, fill.b, fill.a, outline.r, outline.g,
                                        outline.b, outline.a, outlineWidth);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const std::vector<Polygon> shapes = shapeOf(shape);
    if (shapes.empty()) return nullptr;
    constexpr int kSize = 128;
    const float rim = outline.a > 0.0f ? std::clamp(outlineWidth, 0.0f, 0.3f) * 2.0f : 0.0f; // in -1..1 units
    // The shape shrinks to leave room for its rim inside the square.
    const float fit = 1.0f / (1.0f + rim);
    const float pixel = 2.0f / kSize / fit;
    std::vector<uint8_t> rgba(kSize * kSize * 4);
    // Row 0 is the bottom, as GL samples it; the shapes have y up too. d is in pixels.
    auto distanceAt = [&](float x, float y) {
        const glm::vec2 p{(x + 0.5f) / kSize * 2.0f - 1.0f, (y + 0.5f) / kSize * 2.0f - 1.0f};
        return distance(shapes, p / fit) / pixel;
    };
    auto shade = [&](float d, uint8_t* px) {
        const float inner = std::clamp(0.5f - d, 0.0f, 1.0f);
        const float outer = rim > 0.0f ? std::clamp(0.5f - (d - rim / pixel), 0.0f, 1.0f) : inner;
        const float a = std::max(inner * fill.a, outer * outline.a);
        const float k = outer > 0.0f ? inner / outer : 1.0f; // share of the fill in what is covered
        const Color c{outline.r + (fill.r - outline.r) * k, outline.g + (fill.g - outline.g) * k,
                      outline.b + (fill.b - outline.b) * k, a};
        px[0] = static_cast<uint8_t>(std::lround(c.r * 255));
        px[1] = static_cast<uint8_t>(std::lround(c.g * 255));
        px[2] = static_cast<uint8_t>(std::lround(c.b * 255));
        px[3] = static_cast<uint8_t>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
    };
    // The distance changes by at most a pixel a pixel, so a square whose centre is far enough
    // inside or outside is all one colour: one distance for it instead of one a pixel, the same
    // bytes. Squares near the outline are split until they are single pixels.
    auto paint = [&](auto& self, int x0, int y0, int side) -> void {
        if (side == 1) {
            shade(distanceAt(static_cast<float>(x0), static_cast<float>(y0)), &rgba[static_cast<size_t>(y0 * kSize + x0) * 4]);
            return;
        }
        const float half = (side - 1) * 0.5f;
        const float dc = distanceAt(x0 + half, y0 + half);
        const float reach = half * std::sqrt(2.0f) + 1.0f; // centre to corner, and a pixel to spare
        if (dc <= -0.5f - reach || dc >= 0.5f + rim / pixel + reach) {
            for (int y = y0; y < y0 + side; ++y)
                for (int x = x0; x < x0 + side; ++x) shade(dc, &rgba[static_cast<size_t>(y * kSize + x) * 4]);
            return;
        }
        const int h = side / 2;
        for (int q = 0; q < 4; ++q) self(self, x0 + (q & 1) * h, y0 + (q >> 1) * h, h);
    };
    constexpr int kSquare = 16;
    for (int y = 0; y < kSize; y += kSquare)
        for (int x = 0; x < kSize; x += kSquare) paint(paint, x, y, kSquare);
    auto tex = std::make_shared<Texture>(kSize, kSize, std::move(rgba));
    tex->repeat = false;
    tex->name = "icon:" + shape;
    cache[key] = tex;
    return tex;
}

void HudIcon::awake() {
    auto* image = gameObject().getComponent<ui::Image>();
    if (!image) return;
    image->sprite = texture(shape, color, outlineColor, outlineWidth);
    if (!image->sprite) log::error("{}: HudIcon: no icon shape '{}'", gameObject().path(), shape);
}

} // namespace iw::game

/*
 * Lays out a string and turns it into textured quads, one per visible glyph, with an optional
 * outline made of shifted copies. layout() caches its result and picks the font; buildMesh() calls
 * it first and then relies on cachedFont_ being set. Sizes are turned into pixels with the
 * vertical pixel scale. The two name tables let scene files spell alignments and font styles.
 */
#include "engine/ui/Text.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/UiMesh.h"

#include <algorithm>

namespace iw {
namespace {
using AnchorNames = ui::NamedEnumTraits<ui::TextAnchor, 9>;
constexpr AnchorNames::Names kAnchors{{{"UpperLeft", ui::TextAnchor::UpperLeft},
                                       {"UpperCenter", ui::TextAnchor::UpperCenter},
                                       {"UpperRight", ui::TextAnchor::UpperRight},
                                       {"MiddleLeft", ui::TextAnchor::MiddleLeft},
                                       {"MiddleCenter", ui::TextAnchor::MiddleCenter},
                                       {"MiddleRight", ui::TextAnchor::MiddleRight},
                                       {"LowerLeft", ui::TextAnchor::LowerLeft},
                                       {"LowerCenter", ui::TextAnchor::LowerCenter},
                                       {"LowerRight", ui::TextAnchor::LowerRight}}};
using StyleNames = ui::NamedEnumTraits<ui::FontStyle, 3>;
// Matching is case-sensitive, and these names are lower-case, unlike the alignments.
constexpr StyleNames::Names kStyles{
    {{"regular", ui::FontStyle::Regular}, {"bold", ui::FontStyle::Bold}, {"display", ui::FontStyle::Display}}};
} // namespace

void FieldTraits<ui::TextAnchor>::read(ui::TextAnchor& v, const json& j, FieldContext*) {
    AnchorNames::read(v, j, kAnchors, "alignment");
}
json FieldTraits<ui::TextAnchor>::write(const ui::TextAnchor& v) { return AnchorNames::write(v, kAnchors); }
void FieldTraits<ui::FontStyle>::read(ui::FontStyle& v, const json& j, FieldContext*) {
    StyleNames::read(v, j, kStyles, "font style");
}
json FieldTraits<ui::FontStyle>::write(const ui::FontStyle& v) { return StyleNames::write(v, kStyles); }
} // namespace iw

namespace iw::ui {

static const auto reg = registerComponent<Text>("Text", [](TypeBuilder<Text>& t) {
    t.base("Graphic")
        .field("text", &Text::text)
        .field("fontStyle", &Text::fontStyle)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("wrap", &Text::wrap)
        .field("lineSpacing", &Text::lineSpacing)
        .field("outlineWidth", &Text::outlineWidth)
        .field("outlineColor", &Text::outlineColor)
        .op("setText", &Text::setText);
});

// The key holds what the layout is computed from, so anything new that affects it must be added
// there too. Colours and the outline are absent because they change only the mesh. The returned
// reference is to the cache, which a later call overwrites once the key differs.
const TextLayout& Text::layout() const {
    Key key{text, fontStyle, rect(), {fontSize * pixelScale().y, alignment, wrap, lineSpacing}};
    if (!hasCache_ || !(key == cachedKey_)) {
        cachedFont_ = &Font::forText(fontStyle, text);
        cached_ = layoutText(*cachedFont_, text, key.box, key.ts);
        // Moved only after layoutText has read box and ts from it.
        cachedKey_ = std::move(key);
        hasCache_ = true;
    }
    return cached_;
}

void Text::buildMesh(UiMesh& mesh) const {
    Color c = drawColor();
    if (text.empty() || c.a <= 0.0f) return;
    const TextLayout& l = layout();
    if (l.glyphs.empty()) return;
    float px = fontSize * pixelScale().y;
    const FontPage& page = cachedFont_->page(px);
    // The page's glyphs may be stored at another size than the one wanted: with px 30 and a
    // pixelSize of 24, k is 1.25.
    float k = px / page.pixelSize;
    // Adds the whole string once, shifted and in one colour. With an outline it runs nine times,
    // so ten letters take 90 quads.
    auto emit = [&](glm::vec2 offset, const Color& col) {
        for (const TextLayout::Place& g : l.glyphs) {
            // A space needs no quad; the pen positions already contain its gap.
            if (g.c == U' ') continue;
            const FontPage::Glyph* gl = page.find(g.c);
            // A missing glyph is shown as the replacement character, or left out if the page lacks
            // that too.
            if (!gl) gl = page.find(U'\uFFFD');
            if (!gl) continue;
            // Flipping y swaps the ends: with the pen at y 100, k = 1 and offsets from -20 to 4,
            // the quad runs from 100 - 4 = 96 up to 100 + 20 = 120.
            glm::vec2 p = g.pen + offset;
            // Page offsets are y down from the baseline.
            Rect q{{p.x + gl->offset0.x * k, p.y - gl->offset1.y * k}, {p.x + gl->offset1.x * k, p.y - gl->offset0.y * k}};
            mesh.glyph(page, q, gl->uv0, gl->uv1, col);
        }
    };
    float ow = outlineWidth * pixelScale().y;
    if (ow > 0 && outlineColor.a > 0) {
        Color oc = outlineColor;
        // The outline fades along with the text.
        oc.a *= c.a;
        // The diagonals use 0.7, about 1/√2, so all eight copies lie nearly the same distance
        // away.
        static const glm::vec2 dirs[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
        for (glm::vec2 d : dirs) emit(d * ow, oc);
    }
    // Added after the outline copies, so the letters come later in the mesh than their outline.
    emit({0, 0}, c);
}

} // namespace iw::ui

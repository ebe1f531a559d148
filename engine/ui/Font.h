#pragma once
#include "engine/ui/Rect.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace iw::ui {

// Text in Lato (regular, bold); titles and numbers in the display face, Bebas Neue. A text with
// a character its face lacks (arrows, stars) is drawn in DejaVu Sans, as is every text on a
// machine without the font packages.
enum class FontStyle { Regular = 0, Bold = 1, Display = 2 };

// Decodes UTF-8; a malformed or truncated sequence becomes U+FFFD, so player-visible text from
// data never drops characters silently or reads past its end.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

// A rasterised set of glyphs at one pixel size: an 8-bit coverage atlas, uploaded as GL_R8 by
// the UI renderer when first drawn.
struct FontPage {
    float pixelSize = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    struct Glyph {
        glm::vec2 offset0, offset1; // quad corners relative to the pen, y down, page pixels
        glm::vec2 uv0, uv1;         // uv0 at the top-left
    };
    std::map<char32_t, Glyph> glyphs;
    const Glyph* find(char32_t c) const;

    // Renderer side: the GL texture and the GL generation it belongs to.
    mutable unsigned glTexture = 0;
    mutable uint32_t glGeneration = 0;
};

// One TrueType or OpenType face, loaded once from the system font folder. Metrics need no
// atlas, so text lays out the same headless.
class Font {
public:
    // The face of a style (its DejaVu fallback when the file is missing). Throws
    // std::runtime_error when even the fallback is missing.
    static Font& get(FontStyle style);
    // The face that can draw all of `utf8`: the style's own, else DejaVu.
    static Font& forText(FontStyle style, std::string_view utf8);
    static std::string pathOf(FontStyle style);
    static std::string fallbackPathOf(FontStyle style);

    explicit Font(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    float ascent(float px) const;
    float descent(float px) const; // negative
    float lineHeight(float px) const;
    float advance(char32_t c, float px) const;
    float kerning(char32_t a, char32_t b, float px) const;
    bool hasGlyph(char32_t c) const;

    // The atlas page used to draw text of `px` pixels (a few fixed sizes, scaled to fit).
    const FontPage& page(float px);
    static float pageSizeFor(float px);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// Where each character of a text goes inside a box.
struct TextLayout {
    struct Place {
        char32_t c;
        glm::vec2 pen; // baseline origin in screen pixels, y up
        int line;
    };
    std::vector<Place> glyphs;
    std::vector<std::string> lines; // the text of each line as wrapped, for tests and tools
    std::vector<float> lineWidths;
    std::vector<float> lineLeft; // x of each line's first pen position
    float lineHeight = 0;
    float blockHeight = 0;
    float top = 0; // y of the block's top edge
};

struct TextStyle {
    float pixelSize = 32;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
};

TextLayout layoutText(const Font& font, std::string_view utf8, const Rect& box, const TextStyle& style);

} // namespace iw::ui

/*
 * Loads font faces, rasterises their glyphs into atlas pages and places text in a box. Font::get()
 * and forText() choose a cached face, its metrics drive layoutText(), and page() builds an atlas
 * the first time a size is asked for. Text is decoded to code points before it is measured and
 * encoded again for the reported lines. Faces and pages are created on first use without a lock,
 * so calls that may create them must not run at the same time.
 */
#include "engine/ui/Font.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stb/stb_truetype.h>
#include <stdexcept>

namespace iw::ui {

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the sequence length: 0xC3 means 2 and 0xE2 means 3.
        // A stray continuation byte such as 0x80 matches no pattern and gives 0.
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // Must come before the continuation bytes are read, because it keeps s[i + k] below inside
        // the view.
        if (len == 0 || i + len > s.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits. For 0xE2 0x82 0xAC, c goes from 2 to 0x82 to
            // 0x20AC, the euro sign.
            c = (c << 6) | (cb & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t minFor[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < minFor[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(U'\uFFFD');
            // Skips one byte, not len, so a valid character right after a broken lead byte is
            // still decoded. The overlong pair 0xC0 0x80 therefore gives two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(c);
        i += len;
    }
    return out;
}

// Picks the shortest form by range, the reverse of decodeUtf8(). It does not check the values, so
// the caller must pass real code points, as decodeUtf8() returns.
std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

const FontPage::Glyph* FontPage::find(char32_t c) const {
    auto it = glyphs.find(c);
    return it == glyphs.end() ? nullptr : &it->second;
}

struct Font::Impl {
    std::vector<unsigned char> data; // stb_truetype reads from it for the font's whole life
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    // Keyed by the results of pageSizeFor(), which are a few exact constants, so comparing float
    // keys is reliable. Pages are not removed while the font lives, so references from page() stay
    // valid that long.
    std::map<float, std::unique_ptr<FontPage>> pages;
    float scale(float px) const { return stbtt_ScaleForPixelHeight(&info, px); }
};

std::string Font::pathOf(FontStyle style) {
    switch (style) {
    case FontStyle::Bold: return "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";
    case FontStyle::Display: return "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf";
    default: return "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
    }
}

std::string Font::fallbackPathOf(FontStyle style) {
    return style == FontStyle::Regular ? "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
                                       : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

namespace {
// Own faces at 0..2, DejaVu fallbacks at 3..5.
std::unique_ptr<Font>& slot(size_t i) {
    static std::array<std::unique_ptr<Font>, 6> fonts;
    return fonts[i];
}
Font& fallback(FontStyle style) {
    auto& f = slot(3 + static_cast<size_t>(style));
    // If the constructor throws, the slot stays empty, the exception reaches the caller and the
    // next call tries again.
    if (!f) f = std::make_unique<Font>(Font::fallbackPathOf(style));
    return *f;
}
} // namespace

Font& Font::get(FontStyle style) {
    auto& f = slot(static_cast<size_t>(style));
    if (f) return *f;
    // Remembers a failed load for each style, so a missing face costs one attempt to open its file
    // instead of one per call. The array is indexed by FontStyle and must grow with it.
    static bool missing[3] = {false, false, false};
    bool& gone = missing[static_cast<size_t>(style)];
    if (!gone) {
        try {
            f = std::make_unique<Font>(pathOf(style));
            return *f;
        } catch (const std::runtime_error&) {
            gone = true; // no font package: every text still shows, in DejaVu
        }
    }
    return fallback(style);
}

Font& Font::forText(FontStyle style, std::string_view utf8) {
    Font& own = get(style);
    // Spaces and control characters are skipped, so a newline without a glyph does not force the
    // fallback. One lacking character switches the entire text, which keeps a single face, and
    // thus one set of metrics, per text.
    for (char32_t c : decodeUtf8(utf8))
        if (c > U' ' && !own.hasGlyph(c)) return fallback(style);
    return own;
}

Font::Font(const std::string& path) : impl_(std::make_unique<Impl>()) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open font '" + path + "' (packages fonts-lato, fonts-bebas-neue, fonts-dejavu-core)");
    // The bytes must be complete before stbtt_InitFont() and stay unchanged after it, since info
    // keeps a pointer into this buffer.
    impl_->data.assign(std::istreambuf_iterator<char>(in), {});
    if (!stbtt_InitFont(&impl_->info, impl_->data.data(), stbtt_GetFontOffsetForIndex(impl_->data.data(), 0)))
        throw std::runtime_error("cannot read font '" + path + "'");
    stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
}

Font::~Font() = default;

float Font::ascent(float px) const { return impl_->ascent * impl_->scale(px); }
float Font::descent(float px) const { return impl_->descent * impl_->scale(px); }
float Font::lineHeight(float px) const {
    // Descent is negative, so subtracting it adds the depth below the baseline: 800, -200 and a
    // gap of 100 make 1100 font units before scaling.
    return (impl_->ascent - impl_->descent + impl_->lineGap) * impl_->scale(px);
}

float Font::advance(char32_t c, float px) const {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(c), &adv, &lsb);
    return adv * impl_->scale(px);
}

float Font::kerning(char32_t a, char32_t b, float px) const {
    return stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b)) * impl_->scale(px);
}

// Index 0 is the face's missing-glyph shape, so it counts as not having the character.
bool Font::hasGlyph(char32_t c) const { return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(c)) != 0; }

// Takes the first page whose size times 1.15 covers px: 25 uses the 22 page (limit 25.3), 26 the
// 32 page. Anything larger than the last limit is scaled up from 48.
float Font::pageSizeFor(float px) {
    // Oversampled 2x2, a page stays sharp up to about twice its size.
    for (float s : {14.0f, 22.0f, 32.0f, 48.0f})
        if (px <= s * 1.15f) return s;
    return 48.0f;
}

namespace {
// Latin-1 plus the punctuation and symbols game texts use.
const std::vector<int>& extraCodepoints() {
    static const std::vector<int> v{0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC,
                                    0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2665, 0x25B6, 0x2713, 0xFFFD};
    return v;
}
} // namespace

const FontPage& Font::page(float px) {
    float size = pageSizeFor(px);
    // The new entry is empty and is filled only at the end, so a build that throws leaves nothing
    // half made and the next call starts over.
    auto& slot = impl_->pages[size];
    if (slot) return *slot;
    auto page = std::make_unique<FontPage>();
    page->pixelSize = size;
    std::vector<stbtt_packedchar> ascii(95), latin(96), extra(extraCodepoints().size());
    std::vector<int> extraCps = extraCodepoints();
    int w = 512, h = 256;
    for (;;) {
        // Cleared on every attempt, because a failed one may have drawn some glyphs already.
        page->pixels.assign(static_cast<size_t>(w) * h, 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, page->pixels.data(), w, h, 0, 1, nullptr)) throw std::runtime_error("font atlas: out of memory");
        stbtt_PackSetOversampling(&pc, 2, 2);
        stbtt_pack_range ranges[3] = {};
        // The first code points and counts here must match the array sizes above and the add()
        // calls below, which turn an index back into its code point.
        ranges[0] = {size, 32, nullptr, 95, ascii.data(), 0, 0};
        ranges[1] = {size, 160, nullptr, 96, latin.data(), 0, 0};
        ranges[2] = {size, 0, extraCps.data(), static_cast<int>(extraCps.size()), extra.data(), 0, 0};
        int ok = stbtt_PackFontRanges(&pc, impl_->data.data(), 0, ranges, 3);
        stbtt_PackEnd(&pc);
        if (ok) break;
        // Doubles the shorter side first: 512x256, 512x512, 1024x512 and so on. The height
        // therefore never exceeds the width, and testing the width alone bounds both.
        if (h < w) h *= 2;
        else w *= 2;
        if (w > 4096) throw std::runtime_error("font atlas does not fit 4096 pixels");
    }
    page->width = w;
    page->height = h;
    auto add = [&](const std::vector<stbtt_packedchar>& chars, auto codepointOf) {
        for (size_t i = 0; i < chars.size(); ++i) {
            float x = 0, y = 0;
            stbtt_aligned_quad q;
            // The pen starts at zero for each glyph, so the corners come out relative to it; the
            // last argument turns off snapping to whole pixels.
            stbtt_GetPackedQuad(chars.data(), w, h, static_cast<int>(i), &x, &y, &q, 0);
            page->glyphs[codepointOf(i)] = {{q.x0, q.y0}, {q.x1, q.y1}, {q.s0, q.t0}, {q.s1, q.t1}};
        }
    };
    add(ascii, [](size_t i) { return static_cast<char32_t>(32 + i); });
    add(latin, [](size_t i) { return static_cast<char32_t>(160 + i); });
    add(extra, [&](size_t i) { return static_cast<char32_t>(extraCps[i]); });
    slot = std::move(page);
    return *slot;
}

TextLayout layoutText(const Font& font, std::string_view utf8, const Rect& box, const TextStyle& style) {
    TextLayout out;
    const float px = std::max(style.pixelSize, 0.0f);
    out.lineHeight = font.lineHeight(px) * style.lineSpacing;
    if (px <= 0) return out;
    std::u32string text = decodeUtf8(utf8);
    // Zero means no wrapping, so a box without width leaves each paragraph on one line.
    const float maxWidth = style.wrap ? box.width() : 0.0f;

    // Adds advances and the kerning between neighbours exactly as the placing loop below does; the
    // two must agree or centred and right-aligned lines shift.
    auto width = [&](std::u32string_view s) {
        float w = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            w += font.advance(s[i], px);
            if (i + 1 < s.size()) w += font.kerning(s[i], s[i + 1], px);
        }
        return w;
    };

    std::vector<std::u32string> lines;
    size_t start = 0;
    // The <= gives an empty text, or one ending in a newline, an empty last line: for "a\n" start
    // reaches 2, the size. So lines is never empty and size() - 1 below cannot wrap around.
    while (start <= text.size()) {
        size_t nl = text.find(U'\n', start);
        std::u32string para = text.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
        if (maxWidth <= 0 || width(para) <= maxWidth) {
            lines.push_back(para);
        } else {
            // Greedy word wrap; a word longer than the box is broken between characters.
            std::u32string line;
            size_t i = 0;
            while (i < para.size()) {
                size_t wordEnd = para.find(U' ', i);
                if (wordEnd == std::u32string::npos) wordEnd = para.size();
                std::u32string word = para.substr(i, wordEnd - i);
                std::u32string candidate = line.empty() ? word : line + U' ' + word;
                if (width(candidate) <= maxWidth) {
                    line = candidate;
                } else if (!line.empty()) {
                    lines.push_back(line);
                    line.clear();
                    continue; // retry the word on the new line
                } else {
                    // Takes at least one character even if it is wider than the box, otherwise i
                    // would not advance and the loop would not end.
                    size_t n = 1;
                    while (n < word.size() && width(word.substr(0, n + 1)) <= maxWidth) ++n;
                    lines.push_back(word.substr(0, n));
                    i += n;
                    continue;
                }
                // Steps over the space too; it returns only when the next word joins the same
                // line.
                i = wordEnd + 1;
            }
            lines.push_back(line);
        }
        if (nl == std::u32string::npos) break;
        start = nl + 1;
    }

    // The anchors are listed row by row, three to a row, so LowerCenter, 7, gives column 1 and row
    // 2. Reordering the enum breaks this.
    const int col = static_cast<int>(style.alignment) % 3;
    const int row = static_cast<int>(style.alignment) / 3;
    const float ascent = font.ascent(px);
    // Line spacing counts only between lines: three lines at 40 with ascent 30 and descent -8 make
    // 2 * 40 + 38 = 118.
    out.blockHeight = (lines.size() - 1) * out.lineHeight + (ascent - font.descent(px));
    out.top = row == 0 ? box.max.y : row == 1 ? box.center().y + out.blockHeight * 0.5f : box.min.y + out.blockHeight;
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::u32string& l = lines[li];
        float w = width(l);
        float x = col == 0 ? box.min.x : col == 1 ? box.center().x - w * 0.5f : box.max.x - w;
        // With y up, the first baseline lies one ascent below the top and later lines go down from
        // there.
        float y = out.top - ascent - static_cast<float>(li) * out.lineHeight;
        out.lines.push_back(encodeUtf8(l));
        out.lineWidths.push_back(w);
        out.lineLeft.push_back(x);
        for (size_t i = 0; i < l.size(); ++i) {
            out.glyphs.push_back({l[i], {x, y}, static_cast<int>(li)});
            x += font.advance(l[i], px);
            if (i + 1 < l.size()) x += font.kerning(l[i], l[i + 1], px);
        }
    }
    return out;
}

} // namespace iw::ui

/*
 * Paints an animated title card: dusk sky, two panning rows of towers, a backlit robot and a
 * glowing title. The constructor does the work shared by all frames: it rasterises the title into
 * a coverage mask, blurs a copy for the glow and lays out the towers. draw then computes each
 * pixel from the frame number and that fixed data, layer over layer from back to front, so frames
 * can be drawn in any order. If the font cannot be loaded, the constructor returns before title
 * and towers are made.
 */
#include "tools/splash_video/TitleCard.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace iw::splash {
namespace {

// Channels may pass 1 while light is being added; they are clamped only when the bytes are
// written.
struct Rgb {
    float r, g, b;
    Rgb operator+(Rgb o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator*(float k) const { return {r * k, g * k, b * k}; }
};
Rgb mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// 0 before a, 1 after b, and an S-curve between them that starts and ends flat. a and b must
// differ. smooth(0, 0.5, 0.25) gives 0.5.
float smooth(float a, float b, float x) {
    float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
// Fast at first, then slowing into 1: an input of 0.5 already gives 0.875. The clamp lets callers
// pass times before the start or after the end.
float easeOutCubic(float t) {
    t = clamp01(t);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

// Has no state, so windows and stars keep their places from frame to frame without being stored.
// It relies on unsigned wrap-around.
uint32_t hash(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
// Keeps 24 bits, which a float holds exactly. The divisor is 2^24 - 1, so both 0 and 1 can come
// out.
float unit(uint32_t h) { return static_cast<float>(h & 0xFFFFFF) / 16777215.0f; }

// Signed distances in the robot's own units (height 1, x centred).
float sdBox(float px, float py, float cx, float cy, float hx, float hy, float r) {
    // hx and hy are half sizes that include the rounding r: the box is shrunk by r here and the
    // distance lowered by r at the end. For the head (hx 0.065, r 0.025), a point level with the
    // centre at x = 0.065 has qx = 0.025 and a result of 0, exactly on the edge. Inside is
    // negative.
    float qx = std::abs(px - cx) - hx + r, qy = std::abs(py - cy) - hy + r;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// v holds three distinct corners as x, y pairs. Each edge gives the squared distance to its
// nearest point, and the root is taken once at the end.
float sdTriangle(float px, float py, const float (&v)[6]) {
    float d = 1e9f, s = 1;
    for (int i = 0; i < 3; ++i) {
        int j = (i + 2) % 3;
        float ex = v[2 * j] - v[2 * i], ey = v[2 * j + 1] - v[2 * i + 1];
        float wx = px - v[2 * i], wy = py - v[2 * i + 1];
        float h = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        float dx = wx - ex * h, dy = wy - ey * h;
        d = std::min(d, dx * dx + dy * dy);
        bool c1 = py >= v[2 * i + 1], c2 = py < v[2 * j + 1], c3 = ex * wy > ey * wx;
        // Crossing test: each edge that a sideways ray from the point meets flips the sign. An odd
        // number means inside, whichever way the corners wind.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// The robot: head with visor, swept wing fins, armoured shoulders, gun arms, legs.
float robotDistance(float x, float y) {
    float ax = std::abs(x); // symmetric
    // The minimum of the parts' distances joins them into one shape. y runs downward, from the
    // head's top at 0.06 - 0.055 = 0.005 to the soles at 0.965 + 0.035 = 1.
    float d = sdBox(ax, y, 0, 0.06f, 0.065f, 0.055f, 0.025f);                 // head
    d = std::min(d, sdBox(ax, y, 0, 0.125f, 0.035f, 0.03f, 0.005f));          // neck
    // The chest tapers: its half width is 0.17 down to y = 0.2 and 0.135 at y = 0.3. As the width
    // depends on y, the result is only close to a true distance.
    d = std::min(d, sdBox(ax, y, 0, 0.26f, 0.17f - 0.35f * std::max(0.0f, y - 0.2f), 0.12f, 0.03f)); // chest
    d = std::min(d, sdBox(ax, y, 0, 0.42f, 0.1f, 0.06f, 0.02f));              // waist
    d = std::min(d, sdBox(ax, y, 0.215f, 0.175f, 0.075f, 0.05f, 0.035f));     // shoulder pads
    d = std::min(d, sdBox(ax, y, 0.225f, 0.31f, 0.045f, 0.11f, 0.02f));       // upper arms
    d = std::min(d, sdBox(ax, y, 0.24f, 0.5f, 0.055f, 0.1f, 0.025f));         // forearm guns
    d = std::min(d, sdBox(ax, y, 0.24f, 0.625f, 0.03f, 0.04f, 0.01f));        // barrels
    d = std::min(d, sdBox(ax, y, 0.075f, 0.6f, 0.055f, 0.12f, 0.02f));        // thighs
    d = std::min(d, sdBox(ax, y, 0.08f, 0.82f, 0.05f, 0.12f, 0.02f));         // shins
    d = std::min(d, sdBox(ax, y, 0.095f, 0.965f, 0.075f, 0.035f, 0.015f));    // feet
    const float wing[6] = {0.16f, 0.13f, 0.5f, -0.02f, 0.34f, 0.32f};
    d = std::min(d, sdTriangle(ax, y, wing));
    const float wing2[6] = {0.2f, 0.2f, 0.46f, 0.06f, 0.3f, 0.4f};
    d = std::min(d, sdTriangle(ax, y, wing2));
    return d;
}

} // namespace

// Blends the four surrounding samples: x = 2.25 takes 0.75 of column 2 and 0.25 of column 3. The
// last row and column read as 0, because the blend needs a neighbour to the right and below.
float TitleCard::Mask::at(float x, float y) const {
    if (x < 0 || y < 0 || x >= w - 1 || y >= h - 1) return 0;
    int ix = static_cast<int>(x), iy = static_cast<int>(y);
    float fx = x - ix, fy = y - iy;
    const float* p = &a[static_cast<size_t>(iy * w + ix)];
    return (p[0] * (1 - fx) + p[1] * fx) * (1 - fy) + (p[w] * (1 - fx) + p[w + 1] * fx) * fy;
}

TitleCard::TitleCard(int width, int height, int frameCount, const std::string& fontPath)
    : w_(width), h_(height), frames_(frameCount) {
    std::ifstream f(fontPath, std::ios::binary);
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    stbtt_fontinfo font;
    // The font points into ttf, so ttf has to live as long as the font is used, which is until the
    // masks are done.
    if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) return;

    // The title as a coverage mask with a margin for its glow.
    const char* text = "IRONWING";
    const float px = height * 0.2f;
    const float scale = stbtt_ScaleForPixelHeight(&font, px);
    const float spacing = px * 0.07f;
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    // This pass only measures. It must move the pen just as the drawing pass below does, or the
    // mask would not fit the text.
    float pen = 0;
    for (const char* c = text; *c; ++c) {
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&font, *c, &adv, &lsb);
        pen += adv * scale + spacing;
        if (c[1]) pen += stbtt_GetCodepointKernAdvance(&font, *c, c[1]) * scale;
    }
    // At a height of 720, px is 144 and the margin 50. Three blur passes of radius 11 spread 33
    // pixels, so the glow ends inside the mask.
    const int margin = static_cast<int>(px * 0.35f);
    title_.w = static_cast<int>(pen - spacing) + 2 * margin;
    // descent is negative for a normal font, so the difference is the full height from top to
    // bottom.
    title_.h = static_cast<int>((ascent - descent) * scale) + 2 * margin;
    title_.a.assign(static_cast<size_t>(title_.w * title_.h), 0.0f);
    pen = static_cast<float>(margin);
    const int baseline = margin + static_cast<int>(ascent * scale);
    for (const char* c = text; *c; ++c) {
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&font, *c, scale, scale, &x0, &y0, &x1, &y1);
        std::vector<unsigned char> glyph(static_cast<size_t>((x1 - x0) * (y1 - y0)));
        stbtt_MakeCodepointBitmap(&font, glyph.data(), x1 - x0, y1 - y0, x1 - x0, scale, scale, *c);
        int ox = static_cast<int>(pen) + x0, oy = baseline + y0;
        for (int y = 0; y < y1 - y0; ++y)
            for (int x = 0; x < x1 - x0; ++x) {
                int tx = ox + x, ty = oy + y;
                if (tx < 0 || ty < 0 || tx >= title_.w || ty >= title_.h) continue;
                float& dst = title_.a[static_cast<size_t>(ty * title_.w + tx)];
                // The maximum keeps a letter's box from erasing the edge of a neighbour it
                // overlaps.
                dst = std::max(dst, glyph[static_cast<size_t>(y * (x1 - x0) + x)] / 255.0f);
            }
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&font, *c, &adv, &lsb);
        pen += adv * scale + spacing;
        if (c[1]) pen += stbtt_GetCodepointKernAdvance(&font, *c, c[1]) * scale;
    }
    // Glow: three box blurs approximate a gaussian.
    glow_ = title_;
    // Each pass blurs rows into tmp, then columns back into the glow. With radius 11 that reads 2
    // * 23 samples per pixel instead of 23 * 23.
    const int r = static_cast<int>(px * 0.08f);
    std::vector<float> tmp(glow_.a.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < glow_.h; ++y)
            for (int x = 0; x < glow_.w; ++x) {
                float s = 0;
                for (int k = -r; k <= r; ++k) s += glow_.a[static_cast<size_t>(y * glow_.w + std::clamp(x + k, 0, glow_.w - 1))];
                tmp[static_cast<size_t>(y * glow_.w + x)] = s / (2 * r + 1);
            }
        for (int y = 0; y < glow_.h; ++y)
            for (int x = 0; x < glow_.w; ++x) {
                float s = 0;
                for (int k = -r; k <= r; ++k) s += tmp[static_cast<size_t>(std::clamp(y + k, 0, glow_.h - 1) * glow_.w + x)];
                glow_.a[static_cast<size_t>(y * glow_.w + x)] = s / (2 * r + 1);
            }
    }

    // Two rows of towers, contiguous, wider than the screen so they can pan.
    auto row = [&](std::vector<Building>& out, uint32_t seed, float minW, float maxW, float minTop, float maxTop) {
        // At a width of 1280 the row runs from -256 to at least 1664. The front row scrolls 20
        // pixels a second for four seconds, so the last column needs 1279 + 80 = 1359.
        float x = -0.2f * w_;
        for (uint32_t i = 0; x < 1.3f * w_; ++i) {
            uint32_t h = hash(seed, i);
            float bw = minW + (maxW - minW) * unit(h);
            // top is the roof's y, counted downward, so a smaller fraction means a taller tower.
            float top = h_ * (minTop + (maxTop - minTop) * unit(hash(h, 1)));
            out.push_back({x, x + bw, top, h});
            x += bw;
        }
    };
    row(back_, 11, 40, 110, 0.46f, 0.68f);
    row(front_, 23, 70, 160, 0.6f, 0.82f);
    for (uint32_t i = 0; i < 140; ++i) stars_.push_back(hash(99, i));
}

// Finds the tower at a screen column after scrolling and returns its roof line. Where there is
// none, hit is null and the result is h_, one past the last row.
float TitleCard::skyline(const std::vector<Building>& layer, float x, float scroll, const Building** hit) const {
    float sx = x + scroll;
    for (const Building& b : layer)
        if (sx >= b.x0 && sx < b.x1) {
            *hit = &b;
            return b.top;
        }
    *hit = nullptr;
    return static_cast<float>(h_);
}

void TitleCard::draw(int frame, std::vector<uint8_t>& rgba) const {
    rgba.assign(static_cast<size_t>(w_ * h_ * 4), 0);
    // Dividing by frames_ - 1 puts the last frame exactly at 4 seconds, so the card needs at least
    // two frames.
    const float t = static_cast<float>(frame) / (frames_ - 1) * 4.0f; // seconds over the four-second card
    const float W = static_cast<float>(w_), H = static_cast<float>(h_);
    const float fade = smooth(0.0f, 0.5f, t) * (1 - smooth(3.4f, 4.0f, t));

    // Title placement and animation.
    const float titleIn = easeOutCubic((t - 0.35f) / 1.0f);
    const float titleScale = 1.25f - 0.25f * titleIn;
    const float titleCx = W * 0.5f, titleCy = H * 0.19f;
    // The highlight waits at -0.3 title widths until 1.2 s and reaches 1.3 at 2.6 s.
    const float sweep = -0.3f + 1.6f * clamp01((t - 1.2f) / 1.4f);
    // The visor comes on at about 1 s, then dips to 0.3 for one flicker. With 120 frames the dip
    // covers frames 38 and 39.
    const float visorOn = smooth(1.0f, 1.15f, t) * (t > 1.25f && t < 1.32f ? 0.3f : 1.0f);
    const float lightX = W * (-0.2f + 0.35f * t); // the rim light travels left to right

    // Robot placement: feet on the street, a little under two thirds of the frame tall.
    const float robotH = H * 0.56f, robotCx = W * 0.5f, robotTop = H * 0.97f - robotH;

    const float beamAngles[2] = {-0.45f + 0.35f * std::sin(t * 0.9f), 0.4f + 0.3f * std::sin(t * 0.7f + 2.0f)};
    const float beamX[2] = {W * 0.2f, W * 0.8f};
    const float beamY = H * 0.8f;

    for (int y = 0; y < h_; ++y) {
        const float v = y / H;
        // Dusk sky: night above, a burnt-orange band at the horizon.
        Rgb sky;
        // Each band starts with the colour the one before ended on, so no edge shows at 0.45 or
        // 0.64.
        if (v < 0.45f) sky = mix({0.02f, 0.03f, 0.09f}, {0.09f, 0.1f, 0.24f}, v / 0.45f);
        else if (v < 0.64f) sky = mix({0.09f, 0.1f, 0.24f}, {0.4f, 0.15f, 0.4f}, (v - 0.45f) / 0.19f);
        else sky = mix({0.4f, 0.15f, 0.4f}, {1.0f, 0.5f, 0.2f}, clamp01((v - 0.64f) / 0.16f));
        for (int x = 0; x < w_; ++x) {
            const float u = x / W;
            Rgb c = sky;
            // Glow of the city behind the towers.
            float gx = (u - 0.5f) * 1.6f, gy = (v - 0.82f) * 3.0f;
            c = c + Rgb{0.5f, 0.22f, 0.1f} * (std::exp(-(gx * gx + gy * gy)) * (0.5f + 0.1f * std::sin(t * 3.0f)));
            // Searchlights sweeping the sky.
            for (int i = 0; i < 2; ++i) {
                float dx = x - beamX[i], dy = beamY - y;
                if (dy <= 0) continue;
                // With dx first, atan2 measures from straight up, positive to the right, as
                // beamAngles does. The beam falls to 1/e at about 0.035 radians, or 2 degrees.
                float ang = std::atan2(dx, dy) - beamAngles[i];
                float dist = std::sqrt(dx * dx + dy * dy);
                float k = std::exp(-ang * ang / 0.0012f) * std::exp(-dist / (H * 0.9f));
                c = c + Rgb{0.45f, 0.55f, 0.7f} * (0.35f * k);
            }
            if (v < 0.5f) {
                uint32_t h = hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                // Testing 14 bits picks about one pixel in 16384, some 28 stars in the upper half
                // of 1280x720. The last factor fades them out towards mid-frame.
                if ((h & 0x3FFF) == 7) c = c + Rgb{1, 1, 1} * (0.4f + 0.4f * std::sin(t * 5.0f + unit(h) * 40.0f)) * (1 - v * 2);
            }
            // Back towers, then front towers with lit windows.
            const Building* b = nullptr;
            if (y >= skyline(back_, x, t * 8.0f, &b) && b) {
                c = {0.13f, 0.08f, 0.2f};
                // Measured from the tower's own corner, so the windows move with it. The back row
                // pans at 8 pixels a second and the front at 20, which gives depth.
                float lx = x + t * 8.0f - b->x0, ly = y - b->top;
                int col = static_cast<int>(lx / 9), rowi = static_cast<int>(ly / 13);
                if (std::fmod(lx, 9.0f) > 3 && std::fmod(ly, 13.0f) > 5 && ly > 10 && unit(hash(b->seed, col, rowi)) < 0.22f)
                    c = {0.45f, 0.3f, 0.35f};
            }
            if (y >= skyline(front_, x, t * 20.0f, &b) && b) {
                c = {0.035f, 0.035f, 0.06f};
                float lx = x + t * 20.0f - b->x0, ly = y - b->top;
                int col = static_cast<int>(lx / 14), rowi = static_cast<int>(ly / 18);
                // A cell is 14 by 18 pixels, with wall in its first 5 columns and 7 rows. The last
                // test keeps the 6 pixels at the right edge dark.
                if (std::fmod(lx, 14.0f) > 5 && std::fmod(ly, 18.0f) > 7 && ly > 12 && lx < (b->x1 - b->x0) - 6) {
                    uint32_t h = hash(b->seed, col, rowi);
                    float on = unit(h) < 0.3f ? 1.0f : 0.0f;
                    // About one window in twenty flickers. Dark ones have on = 0 and stay dark.
                    if (unit(hash(h, 5)) < 0.05f) on *= 0.5f + 0.5f * std::sin(t * 9.0f + unit(h) * 20.0f);
                    c = mix(c, {1.0f, 0.78f, 0.42f}, 0.85f * on);
                }
            }
            // Painted over the towers but before the robot, whose feet end at 0.97 and so stand on
            // it.
            if (v > 0.95f) c = {0.02f, 0.02f, 0.03f};

            // The robot, lit from behind by the moving light.
            float ru = (x - robotCx) / robotH, rv = (y - robotTop) / robotH;
            // Skips the costly distance for far pixels. The box leaves room for the wing tips at
            // 0.5 and for the visor's glow, which has faded to almost nothing at its border.
            if (ru > -0.56f && ru < 0.56f && rv > -0.12f && rv < 1.01f) {
                float d = robotDistance(ru, rv) * robotH; // in pixels
                // Smooths the outline over one pixel: d = -0.5 covers fully, 0 half, 0.5 not at
                // all.
                float cover = clamp01(0.5f - d);
                if (cover > 0) {
                    Rgb body{0.02f, 0.025f, 0.04f};
                    // The rim is brightest just inside the outline and gone 3.5 pixels deeper.
                    float rim = clamp01(1.0f + d / 3.5f) * (d < 0 ? 1.0f : 0.0f);
                    float near = std::exp(-std::pow((x - lightX) / (W * 0.18f), 2.0f));
                    body = body + Rgb{0.35f, 0.75f, 0.95f} * (rim * (0.25f + 0.9f * near));
                    bool visor = std::abs(ru) < 0.045f && rv > 0.045f && rv < 0.068f;
                    if (visor) body = mix(body, {0.5f, 0.95f, 1.0f}, visorOn);
                    c = mix(c, body, cover);
                }
                float vx = ru / 0.08f, vy = (rv - 0.056f) / 0.03f;
                c = c + Rgb{0.2f, 0.6f, 0.8f} * (0.5f * visorOn * std::exp(-(vx * vx + vy * vy)));
            }

            // Title: orange glow behind a brushed-steel face with a passing highlight.
            float mx = (x - titleCx) / titleScale + title_.w * 0.5f;
            float my = (y - titleCy) / titleScale + title_.h * 0.5f;
            float g = glow_.at(mx, my);
            if (g > 0) c = c + Rgb{1.0f, 0.45f, 0.12f} * (g * 0.9f * titleIn);
            float a = title_.at(mx, my) * titleIn;
            if (a > 0) {
                float ty = my / title_.h;
                Rgb steel = ty < 0.5f ? mix({0.96f, 0.97f, 1.0f}, {0.5f, 0.56f, 0.66f}, ty / 0.5f)
                                      : mix({0.5f, 0.56f, 0.66f}, {0.88f, 0.9f, 0.96f}, (ty - 0.5f) / 0.5f);
                // The share of ty slants the highlight instead of leaving it upright.
                float s = mx / title_.w + 0.35f * ty - sweep;
                steel = steel + Rgb{1.0f, 0.95f, 0.85f} * (0.9f * std::exp(-s * s / 0.004f));
                c = mix(c, steel, a);
            }
            // Underline drawing out from the centre.
            float lineHalf = W * 0.28f * easeOutCubic((t - 0.9f) / 0.9f);
            if (std::abs(y - (titleCy + title_.h * 0.36f)) < 2.0f && std::abs(x - titleCx) < lineHalf)
                c = mix(c, {1.0f, 0.6f, 0.25f}, 0.9f);

            // In the corners the squares add up to 0.5, which makes the factor 0.55; in the centre
            // it is 1.
            float vig = 1.0f - 0.45f * ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f;
            c = c * (vig * fade);
            uint8_t* p = &rgba[static_cast<size_t>((y * w_ + x) * 4)];
            // Adding 0.5 rounds to the nearest value. The clamp comes first, because converting an
            // out-of-range float to uint8_t is undefined.
            p[0] = static_cast<uint8_t>(clamp01(c.r) * 255.0f + 0.5f);
            p[1] = static_cast<uint8_t>(clamp01(c.g) * 255.0f + 0.5f);
            p[2] = static_cast<uint8_t>(clamp01(c.b) * 255.0f + 0.5f);
            p[3] = 255;
        }
    }
}

} // namespace iw::splash

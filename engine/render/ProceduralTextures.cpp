/*
 * Paints the built-in surface textures in code, so no image files are needed. Each public function
 * makes a square `Canvas`, fills it through a lambda that maps a pixel to a colour, and hands the
 * bytes over to a named `Texture`. The patterns come from integer remainders, and the irregularity
 * comes from a hash of pixel or cell coordinates, so the same arguments give the same picture on
 * each run. No state is shared between calls.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace iw::textures {
namespace {

// Unsigned arithmetic wraps on overflow by definition, which the mixing relies on. Signed integers
// here would make it undefined.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Keeps the low 16 bits, so the result takes one of 65536 steps from 0 to 1, both ends included.
float rnd(uint32_t x, uint32_t y, uint32_t seed) { return static_cast<float>(hash(x, y, seed) & 0xffff) / 65535.0f; }

// Smooth value noise that tiles with period `cells`.
float noise(float x, float y, int cells, uint32_t seed) {
    // `floor` rather than a plain cast, which would round -0.3 to 0 instead of -1 and leave the
    // fraction negative.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int i, int j) {
        // The double remainder also wraps negative indices: with 32 cells, 32 becomes 0 and -1
        // becomes 31, so opposite edges share corner values.
        return rnd(static_cast<uint32_t>(((i % cells) + cells) % cells), static_cast<uint32_t>(((j % cells) + cells) % cells), seed);
    };
    // Eases the fraction so the slope is zero at cell borders. Without it the grid would show as
    // creases.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    // Starts as opaque white, four bytes per pixel.
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_ * 4, 255) {}
    void set(int x, int y, glm::vec3 c, float a = 1.0f) {
        size_t i = (static_cast<size_t>(y) * w + x) * 4;
        // Clamping first keeps the cast within a byte, and the added half rounds to nearest: 0.5
        // gives 128.
        px[i] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
        px[i + 1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
        px[i + 2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
        px[i + 3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    template <class F> void fill(F&& f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, f(x, y));
    }
    // Moves the pixels out, so a canvas can be finished only once.
    std::shared_ptr<Texture> done(const char* name) {
        auto t = std::make_shared<Texture>(w, h, std::move(px));
        t->name = name;
        return t;
    }
};

} // namespace

// Four floors by four bays a repeat: a pale facade (tinted by the material) with glass panes,
// some lit, mullions and a floor band, so a plain box reads as an office block.
std::shared_ptr<Texture> buildingWindows(uint32_t seed, bool night) {
    constexpr int kSize = 256, kCell = 64;
    Canvas c(kSize, kSize);
    c.fill([&](int x, int y) {
        // Splits a pixel into its bay and its place inside: x = 100 is bay 1, offset 36.
        int cx = x / kCell, cy = y / kCell, lx = x % kCell, ly = y % kCell;
        float grain = 0.96f + 0.04f * rnd(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed);
        glm::vec3 facade(0.93f * grain);
        if (ly < 6) return facade * 0.78f; // floor band
        bool pane = lx >= 10 && lx < 54 && ly >= 16 && ly < 54;
        if (!pane) return facade;
        if (lx == 31 || lx == 32 || ly == 34) return glm::vec3(0.35f); // mullions
        // One value per bay rather than per pixel, so a whole window is lit or dark together. The
        // shifted seed keeps it apart from the grain.
        float lit = rnd(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), seed + 7);
        float sky = static_cast<float>(ly - 16) / 38.0f;
        glm::vec3 glass = glm::mix(glm::vec3(0.16f, 0.24f, 0.34f), glm::vec3(0.42f, 0.56f, 0.68f), sky * 0.8f);
        if (night ? lit < 0.55f : lit < 0.18f) glass = glm::vec3(0.98f, 0.86f, 0.58f) * (0.9f + 0.1f * sky);
        // A diagonal glint sells glass in daylight.
        if (!night && ((lx + ly) % 23) < 3 && lit > 0.5f) glass += glm::vec3(0.12f);
        return glass;
    });
    return c.done(night ? "windows_night" : "windows");
}

// Asphalt with a dashed centre line along v and solid edge lines; u spans the road's width.
std::shared_ptr<Texture> roadMarkings() {
    constexpr int kSize = 256;
    Canvas c(kSize, kSize);
    c.fill([&](int x, int y) {
        float n = noise(x / 8.0f, y / 8.0f, kSize / 8, 3) * 0.5f + rnd(x, y, 4) * 0.5f;
        glm::vec3 asphalt(0.30f + 0.06f * n, 0.31f + 0.06f * n, 0.34f + 0.06f * n);
        bool edge = (x >= 10 && x < 16) || (x >= kSize - 16 && x < kSize - 10);
        // Dashes of 72 pixels with gaps of 56, two to a repeat.
        bool centre = x >= 124 && x < 132 && (y % 128) < 72;
        if (edge) return glm::vec3(0.88f);
        if (centre) return glm::vec3(0.95f, 0.80f, 0.25f);
        return asphalt;
    });
    return c.done("road");
}

std::shared_ptr<Texture> roadCrossing() {
    constexpr int kSize = 256;
    Canvas c(kSize, kSize);
    c.fill([&](int x, int y) {
        float n = rnd(x, y, 5);
        glm::vec3 asphalt(0.31f + 0.05f * n, 0.32f + 0.05f * n, 0.35f + 0.05f * n);
        return (x % 42) < 24 && y > 24 && y < kSize - 24 ? glm::vec3(0.9f) : asphalt;
    });
    return c.done("road_cross");
}

std::shared_ptr<Texture> sidewalk() {
    constexpr int kSize = 128;
    Canvas c(kSize, kSize);
    c.fill([&](int x, int y) {
        // The second term divides the coordinates by the slab size, giving each slab one shade of
        // its own over the per-pixel grain.
        float n = rnd(x, y, 9) * 0.05f + rnd(x / 32, y / 32, 10) * 0.05f;
        bool joint = (x % 32) < 2 || (y % 32) < 2;
        return joint ? glm::vec3(0.55f) : glm::vec3(0.80f + n, 0.78f + n, 0.74f + n);
    });
    return c.done("sidewalk");
}

std::shared_ptr<Texture> water() {
    constexpr int kSize = 256;
    Canvas c(kSize, kSize);
    c.fill([&](int x, int y) {
        float n = noise(x / 16.0f, y / 16.0f, kSize / 16, 11) * 0.6f + noise(x / 6.0f, y / 32.0f, kSize / 6 + 1, 12) * 0.4f;
        // The high power narrows the sine into thin crests: 0.9 falls to about 0.28. Adding the
        // noise to the phase bends them.
        float ripple = std::pow(std::abs(std::sin((y / 9.0f + n * 4.0f))), 12.0f);
        glm::vec3 deep(0.12f, 0.36f, 0.50f), light(0.30f, 0.60f, 0.72f);
        return glm::mix(deep, light, n * 0.7f) + glm::vec3(ripple * 0.25f);
    });
    return c.done("water");
}

// Plating of a robot or bike body: seams, rivets and a slight wear, on white so the material
// colour (the chosen robot's) shows through.
std::shared_ptr<Texture> panelLines() {
    constexpr int kSize = 256;
    Canvas c(kSize, kSize);
    c.fill([&](int x, int y) {
        float wear = 0.94f + 0.06f * noise(x / 12.0f, y / 12.0f, kSize / 12 + 1, 21);
        int px = x % 64, py = y % 64;
        bool seam = px < 2 || py < 2 || (y / 64 % 2 == 0 && x % 128 == 96);
        // Squared distance below 5 makes a dot about two pixels in radius: an offset of (2, 0) is
        // inside, (2, 1) is not.
        bool rivet = (px - 7) * (px - 7) + (py - 7) * (py - 7) < 5 || (px - 57) * (px - 57) + (py - 7) * (py - 7) < 5;
        if (seam) return glm::vec3(0.32f);
        if (rivet) return glm::vec3(0.62f);
        return glm::vec3(wear);
    });
    return c.done("panels");
}

std::shared_ptr<Texture> grass() {
    constexpr int kSize = 128;
    Canvas c(kSize, kSize);
    c.fill([&](int x, int y) {
        float n = noise(x / 10.0f, y / 10.0f, kSize / 10 + 1, 31) * 0.6f + rnd(x, y, 32) * 0.4f;
        return glm::vec3(0.36f + 0.10f * n, 0.58f + 0.12f * n, 0.30f + 0.06f * n);
    });
    return c.done("grass");
}

std::shared_ptr<Texture> checker(int cells) {
    constexpr int kSize = 64;
    Canvas c(kSize, kSize);
    // Both limits keep the step at least 1, so the divisions below never see zero: 8 cells give 8
    // pixels, 0 counts as one cell, and 100 gives single pixels.
    int step = std::max(kSize / std::max(cells, 1), 1);
    c.fill([&](int x, int y) { return ((x / step + y / step) % 2) ? glm::vec3(0.85f) : glm::vec3(0.25f); });
    return c.done("checker");
}

} // namespace iw::textures

/*
 * Checks two HUD helpers without building a scene: the text that stands for a bar's fill, and the
 * painted icon textures. The text cases go through one table of inputs and expected strings. The
 * icon tests sample a few telling pixels, through alphaAt or by index, so a flipped, unrimmed or
 * wrongly coloured shape fails.
 */
#include "game/ui/BarReadout.h"
#include "game/ui/HudIcon.h"

#include "engine/render/Texture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

TEST(BarReadout, ReadsTheFillAsTheHudShowsIt) {
    struct Case {
        const char* what;
        float fill;
        const char* format;
        float drain;
        const char* shown;
    };
    // For the clock format, fill divided by drain gives the seconds left: 65/240 over 1/240 is 65,
    // read as 1:05. Part seconds round up, so half a second reads 0:01 and only a fill of 0 reads
    // 0:00.
    const Case cases[] = {
        {"a full bar", 1.0f, "percent", 0, "100%"},
        {"a sliver left is not shown as empty", 0.001f, "percent", 0, "1%"},
        {"empty", 0.0f, "percent", 0, "0%"},
        {"past full (scene data) stays at 100", 1.7f, "percent", 0, "100%"},
        {"not a number reads as empty", NAN, "percent", 0, "0%"},
        {"the level timer's four minutes", 1.0f, "clock", 1.0f / 240.0f, "4:00"},
        {"half a second left still reads one second", 0.5f / 240.0f, "clock", 1.0f / 240.0f, "0:01"},
        {"a minute and five", 65.0f / 240.0f, "clock", 1.0f / 240.0f, "1:05"},
        {"the end", 0.0f, "clock", 1.0f / 240.0f, "0:00"},
        {"a clock without a drain rate falls back to percent", 0.5f, "clock", 0.0f, "50%"},
    };
    for (const Case& c : cases) EXPECT_EQ(BarReadout::shown(c.fill, c.format, c.drain), c.shown) << c.what;
}

// Maps -1..1 onto 0..width and cuts the fraction off: 0.35 on a texture 100 wide is 67.5, so
// column 67. Keep x and y below 1, since 1 itself maps to one past the last column or row.
float alphaAt(const Texture& t, float x, float y) { // x, y in -1..1, y up
    int px = static_cast<int>((x + 1.0f) / 2.0f * static_cast<float>(t.width()));
    int py = static_cast<int>((y + 1.0f) / 2.0f * static_cast<float>(t.height()));
    return t.pixel(px, py).a / 255.0f;
}

TEST(HudIcon, ShapesAreDrawnUprightWithTheirRim) {
    auto up = HudIcon::texture("arrowUp", Color::white(), Color::clear(), 0.0f);
    ASSERT_TRUE(up);
    // The head is wide near the top and the stem narrow below, as GL's bottom-up rows show it.
    EXPECT_GT(alphaAt(*up, 0.35f, 0.4f), 0.9f);
    EXPECT_LT(alphaAt(*up, 0.35f, -0.4f), 0.1f);
    auto down = HudIcon::texture("arrowDown", Color::white(), Color::clear(), 0.0f);
    EXPECT_LT(alphaAt(*down, 0.35f, 0.4f), 0.1f);
    EXPECT_GT(alphaAt(*down, 0.35f, -0.4f), 0.9f);

    const Color gold{1.0f, 0.8f, 0.2f, 1.0f}, brown{0.5f, 0.3f, 0.0f, 1.0f};
    auto star = HudIcon::texture("star", gold, brown, 0.06f);
    ASSERT_TRUE(star);
    // The expected bytes are the colour parts times 255, rounded: gold's 0.8 gives 204, and
    // brown's 0.5 and 0.3 give 128 and 77 further down.
    glm::u8vec4 centre = star->pixel(star->width() / 2, star->height() / 2);
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.g, 204);
    // Along the ray to the top point, the last opaque pixels are the rim's colour.
    glm::u8vec4 rim{};
    for (int y = star->height() / 2; y < star->height(); ++y)
        if (star->pixel(star->width() / 2, y).a > 200) rim = star->pixel(star->width() / 2, y);
    EXPECT_EQ(rim.r, 128);
    EXPECT_EQ(rim.g, 77);
    EXPECT_EQ(HudIcon::texture("star", gold, brown, 0.06f), star); // painted once
}

TEST(HudIcon, EveryShapeTheHudNamesIsKnown) {
    for (const char* s : {"arrowUp", "arrowDown", "arrowLeft", "arrowRight", "boost", "heart", "bolt", "star", "play"})
        EXPECT_TRUE(HudIcon::knows(s)) << s;
    EXPECT_FALSE(HudIcon::knows("smiley"));
    EXPECT_EQ(HudIcon::texture("smiley", Color::white(), Color::clear(), 0), nullptr);
}

} // namespace
} // namespace iw::game

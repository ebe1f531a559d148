/*
 * Checks the path from a string to placed glyphs: decoding UTF-8, breaking text into lines,
 * aligning those lines in a box, and scaling them with the canvas. The layout tests call the
 * layout function directly with a font and need no engine; the component test goes through a
 * canvas and frames. Widths are compared with limits or with each other, not with fixed numbers,
 * so they hold for other glyph sizes too.
 */
#include "UiFixture.h"
#include "engine/ui/Font.h"

namespace iw {
namespace {

using ui::TextAnchor;

// Each byte that can't be part of a valid sequence becomes one U+FFFD and decoding goes on with
// the next byte. The cut-off E2 82 therefore gives two marks, and the surrogate ED A0 80 three.
TEST(Utf8, DecodesAndReplacesMalformedSequences) {
    struct Case {
        const char* what;
        std::string in;
        std::u32string out;
    } cases[] = {
        {"ascii", "Coins 150", U"Coins 150"},
        {"two, three and four byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x80", U"\u00E9\u20AC\U0001F680"},
        {"a truncated sequence at the end", "ok\xE2\x82", U"ok\uFFFD\uFFFD"},
        {"a lone continuation byte", "a\x80z", U"a\uFFFDz"},
        {"an overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::decodeUtf8(c.in), c.out);
    }
    EXPECT_EQ(ui::encodeUtf8(U"\u00E9\u20AC\U0001F680"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x80");
}

class TextLayoutTest : public ::testing::Test {
protected:
    const ui::Font& font = ui::Font::get(ui::FontStyle::Regular);
    ui::TextLayout lay(const std::string& s, ui::Rect box, TextAnchor a = TextAnchor::UpperLeft, bool wrap = true) {
        return ui::layoutText(font, s, box, {32.0f, a, wrap, 1.0f});
    }
};

TEST_F(TextLayoutTest, WrapsAtSpacesWithinTheWidth) {
    const ui::Rect box{{0, 0}, {300, 400}};
    auto l = lay("Kill all the criminals in the city before the timer runs out", box);
    // With one line there would be no break to check in the loop below.
    ASSERT_GT(l.lines.size(), 2u);
    for (size_t i = 0; i < l.lines.size(); ++i) {
        SCOPED_TRACE(l.lines[i]);
        EXPECT_LE(l.lineWidths[i], 300.0f);
        EXPECT_NE(l.lines[i].front(), ' ');
        EXPECT_NE(l.lines[i].back(), ' ');
        // The next line's first word would not have fitted here.
        if (i + 1 < l.lines.size()) {
            // When the next line is a single word, find gives npos and substr takes the whole
            // line.
            std::string next = l.lines[i + 1].substr(0, l.lines[i + 1].find(' '));
            // The box is wide enough to keep the joined text on one line, so its first width is
            // the full width to hold against 300.
            EXPECT_GT(lay(l.lines[i] + " " + next, {{0, 0}, {1e5f, 100}}).lineWidths[0], 300.0f);
        }
    }
    // Joining with one space restores the text, so a break drops the space it falls on and loses
    // no word.
    std::string joined;
    for (auto& s : l.lines) joined += (joined.empty() ? "" : " ") + s;
    EXPECT_EQ(joined, "Kill all the criminals in the city before the timer runs out");
}

TEST_F(TextLayoutTest, NewlinesLongWordsAndNoWrap) {
    EXPECT_EQ(lay("Level\nComplete", {{0, 0}, {1000, 200}}).lines, (std::vector<std::string>{"Level", "Complete"}));
    // A word wider than the box is split inside the word, so even its pieces keep to the width.
    auto broken = lay("Supercalifragilistic", {{0, 0}, {100, 200}});
    EXPECT_GT(broken.lines.size(), 1u);
    for (float w : broken.lineWidths) EXPECT_LE(w, 100.0f);
    auto one = lay("Kill all the criminals", {{0, 0}, {100, 200}}, TextAnchor::UpperLeft, false);
    EXPECT_EQ(one.lines.size(), 1u);
    EXPECT_GT(one.lineWidths[0], 100.0f);
    // Empty text still gives one line, an empty one.
    EXPECT_EQ(lay("", {{0, 0}, {100, 100}}).lines, std::vector<std::string>{""});
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheBox) {
    const ui::Rect box{{100, 100}, {500, 300}};
    struct Case {
        TextAnchor a;
        int col, row;
    } cases[] = {{TextAnchor::UpperLeft, 0, 0},   {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::UpperRight, 2, 0},
                 {TextAnchor::MiddleLeft, 0, 1},  {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::LowerRight, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.a));
        auto l = lay("150 coins\nwon", box, c.a);
        ASSERT_EQ(l.lines.size(), 2u);
        // The two lines differ in length, so each has its own left edge; centring only the block
        // as a whole would fail here.
        for (size_t i = 0; i < 2; ++i) {
            float left = l.lineLeft[i], right = left + l.lineWidths[i];
            if (c.col == 0) { EXPECT_FLOAT_EQ(left, 100.0f); }
            if (c.col == 1) { EXPECT_NEAR((left + right) / 2, 300.0f, 1e-3f); }
            if (c.col == 2) { EXPECT_NEAR(right, 500.0f, 1e-3f); }
        }
        // y goes up, so the block hangs down from top, and UpperLeft puts top at the box's maximum
        // y of 300.
        float bottom = l.top - l.blockHeight;
        if (c.row == 0) { EXPECT_FLOAT_EQ(l.top, 300.0f); }
        if (c.row == 1) { EXPECT_NEAR((l.top + bottom) / 2, 200.0f, 1e-3f); }
        if (c.row == 2) { EXPECT_NEAR(bottom, 100.0f, 1e-3f); }
        EXPECT_NEAR(l.glyphs.back().pen.y, l.glyphs.front().pen.y - l.lineHeight, 1e-3f) << "second line below the first";
    }
}

class TextComponent : public test::UiTest {};

TEST_F(TextComponent, FontSizeIsInCanvasUnits) {
    GameObject* o = element("Objective", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200});
    auto* t = o->addComponent<ui::Text>();
    t->text = "Rescue the person";
    t->fontSize = 40;
    frames(1);
    float full = t->layout().lineWidths[0];
    ui.setScreenSize({960, 540});
    frames(1);
    // The layout is in screen pixels: at half the screen size the same 40 units come out half as
    // wide, give or take a pixel.
    EXPECT_NEAR(t->layout().lineWidths[0], full / 2, 1.0f);
    EXPECT_FALSE(t->raycastTarget) << "labels do not swallow touches meant for buttons under them";
}

} // namespace
} // namespace iw

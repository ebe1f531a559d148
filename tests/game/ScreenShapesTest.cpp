/*
 * Checks that menus and the showroom camera fit screens of different proportions, and that shipped
 * scene files draw their symbols as painted icons. The layout tests call the sizing functions
 * directly with plain numbers and need no running engine. The last test instead reads the scene
 * files as text and searches them with patterns. The tests share no state.
 */
#include "game/menus/ShowroomCamera.h"
#include "game/ui/AspectLayout.h"
#include "game/ui/CardGrid.h"
#include "game/ui/HudIcon.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace iw::game {
namespace {

// Canvas areas in canvas units, as the UI lays the menus out with the house banner on.
struct Screen {
    const char* name;
    glm::vec2 area;
};
// The order counts: the card test pairs these rows by index with its own list of expected columns,
// so a new screen needs an entry in both.
const Screen kScreens[] = {
    {"800x480", {1800, 930}},
    {"1024x768 (4:3)", {1920, 1271}},
    {"1280x720 (16:9)", {1920, 930}},
    {"2400x1080 with a notch (20:9)", {2180, 867}},
    {"2520x1080 (21:9)", {2400, 930}},
};

TEST(CardGridLayout, TenCardsTakeTheShapeOfTheScreen) {
    const CardGrid grid; // the level selection's settings
    struct Want {
        int columns;
        bool widened;
    };
    const Want want[] = {{5, false}, {4, true}, {5, false}, {5, true}, {5, true}};
    for (size_t i = 0; i < std::size(kScreens); ++i) {
        const Screen& s = kScreens[i];
        SCOPED_TRACE(s.name);
        const CardGrid::Layout l = grid.layoutFor(10, s.area);
        EXPECT_EQ(l.columns, want[i].columns);
        EXPECT_EQ(l.stretch > 1.05f, want[i].widened) << l.stretch;
        // Never smaller than the size the card's text was made readable at.
        EXPECT_GE(l.scale, grid.minScale);
        ASSERT_EQ(l.centres.size(), 10u);
        // Stretch widens a card only sideways, while scale applies to both directions. The overlap
        // and margin checks have to use this final size, not cardSize.
        const glm::vec2 half = glm::vec2(grid.cardSize.x * l.stretch, grid.cardSize.y) * l.scale * 0.5f;
        for (size_t a = 0; a < l.centres.size(); ++a) {
            // Inside the room left between the title bar and the bottom button, and on no other card.
            const glm::vec2 lo = l.centres[a] - half + s.area * 0.5f, hi = l.centres[a] + half + s.area * 0.5f;
            // Centres are measured from the middle of the area with y upwards, so adding half the
            // area moved the origin to the lower left corner. The margins read left, top, right,
            // bottom as x, y, z, w. Half a unit is allowed for rounding.
            EXPECT_GE(lo.x, grid.margins.x - 0.5f) << a;
            EXPECT_LE(hi.x, s.area.x - grid.margins.z + 0.5f) << a;
            EXPECT_GE(lo.y, grid.margins.w - 0.5f) << a;
            EXPECT_LE(hi.y, s.area.y - grid.margins.y + 0.5f) << a;
            for (size_t b = a + 1; b < l.centres.size(); ++b) {
                const glm::vec2 d = glm::abs(l.centres[a] - l.centres[b]);
                // Two cards of equal size are clear of each other once their centres lie a full
                // card apart along either axis; both are not needed.
                EXPECT_TRUE(d.x >= 2 * half.x - 0.5f || d.y >= 2 * half.y - 0.5f) << a << " and " << b;
            }
        }
    }
}

TEST(CardGridLayout, AShortLastRowIsCentredAndTheFirstCardLeadsTopLeft) {
    const CardGrid grid;
    const CardGrid::Layout l = grid.layoutFor(10, {1920, 1271}); // 4 + 4 + 2
    ASSERT_EQ(l.rows, 3);
    EXPECT_LT(l.centres[0].x, l.centres[1].x);
    EXPECT_GT(l.centres[0].y, l.centres[4].y);
    // The free strip's middle lies (left - right) / 2 from the screen's middle, and two centred
    // cards add up to twice that. Margins of 100 and 40 would give 30, and a sum of 60.
    EXPECT_NEAR(l.centres[8].x + l.centres[9].x, 2 * (grid.margins.x - grid.margins.z) * 0.5f, 0.01f);
    EXPECT_TRUE(grid.layoutFor(0, {1920, 1080}).centres.empty());
}

TEST(ShowroomFraming, TheSubjectLandsOnTheStageCentreAndFitsIt) {
    const glm::quat tilt = glm::angleAxis(glm::radians(6.0f), glm::vec3(1, 0, 0));
    const glm::vec3 forward = tilt * glm::vec3(0, 0, 1), right = tilt * glm::vec3(1, 0, 0), up = tilt * glm::vec3(0, 1, 0);
    const glm::vec3 focus{0, 1002.2f, 0};
    struct Case {
        const char* what;
        float aspect;
        glm::vec2 centre, size;
    };
    const Case cases[] = {
        {"16:9, the stage right of the panel", 16.0f / 9.0f, {0.667f, 0.46f}, {0.63f, 0.67f}},
        {"4:3, a narrow stage", 4.0f / 3.0f, {0.67f, 0.45f}, {0.62f, 0.76f}},
        {"20:9, a wide stage", 20.0f / 9.0f, {0.62f, 0.42f}, {0.68f, 0.64f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::vec2 box{10.0f, 6.5f};
        const glm::vec3 at = ShowroomCamera::framed(focus, forward, right, up, box, 0.92f, c.centre, c.size, 34.0f, c.aspect);
        Scene scene("showroom");
        GameObject* o = scene.createObject("cam");
        auto* cam = o->addComponent<Camera>();
        // Must equal the field of view passed to framed(), or the projected points would not
        // belong to the computed position.
        cam->fieldOfView = 34.0f;
        o->transform().setPositionAndRotation(at, tilt);
        const glm::vec3 v = cam->worldToViewportPoint(focus, c.aspect);
        EXPECT_NEAR(v.x, c.centre.x, 1e-3f);
        EXPECT_NEAR(v.y, c.centre.y, 1e-3f);
        // The box's edges, seen at the focus's depth, stay inside the stage, one way exactly.
        const glm::vec3 l = cam->worldToViewportPoint(focus - right * box.x * 0.5f, c.aspect);
        const glm::vec3 t = cam->worldToViewportPoint(focus + up * box.y * 0.5f, c.aspect);
        // Half the box is measured, doubled and divided by the stage size, giving the share of the
        // stage filled each way. At 16:9 the height is the tighter side and reaches 0.92 while the
        // width stays near 0.85; at 4:3 the width decides.
        const float wide = (v.x - l.x) * 2.0f / c.size.x, tall = (t.y - v.y) * 2.0f / c.size.y;
        EXPECT_LE(std::max(wide, tall), 0.92f + 1e-3f);
        EXPECT_NEAR(std::max(wide, tall), 0.92f, 1e-3f);
    }
}

TEST(AspectLayoutShape, EachCaseTakesOverOnlyWhereItIsGiven) {
    AspectLayout a;
    EXPECT_EQ(a.shapeFor(1.3f), AspectLayout::Shape::Standard) << "no narrow case given";
    // From here on both special cases are given. The same object is reused, so the check above has
    // to come before these two lines.
    a.narrowScale = 1.2f;
    a.wideScale = 0.9f;
    EXPECT_EQ(a.shapeFor(1.51f), AspectLayout::Shape::Narrow);
    EXPECT_EQ(a.shapeFor(2.06f), AspectLayout::Shape::Standard);
    EXPECT_EQ(a.shapeFor(2.51f), AspectLayout::Shape::Wide);
}

// What the shipped screens draw: every painted icon names a shape the painter knows, and no
// label draws a symbol from the font (arrows, stars, checks, play marks) instead of an icon.
TEST(ShippedScreens, SymbolsArePaintedIcons) {
    namespace fs = std::filesystem;
    // The shape must directly follow the type in the scene file for an icon to be matched; group 1
    // holds its name.
    const std::regex shape(R"re("type"\s*:\s*"HudIcon"\s*,\s*"shape"\s*:\s*"([^"]*)")re");
    // The symbols are listed as alternatives, not in brackets, because std::regex compares single
    // bytes here and each symbol is several bytes long in UTF-8.
    const std::regex glyph(R"re("text"\s*:\s*"[^"]*(←|→|↑|↓|▶|◀|★|☆|✓|✔|✗|✕|✖|⚙|♥|⚡)[^"]*")re");
    int icons = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(IRONWING_ASSET_DIR) / "scenes")) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator m(s.begin(), s.end(), shape), end; m != end; ++m, ++icons)
            EXPECT_TRUE(HudIcon::knows((*m)[1].str())) << e.path() << ": " << (*m)[1].str();
        std::smatch g;
        EXPECT_FALSE(std::regex_search(s, g, glyph)) << e.path() << ": " << g.str();
    }
    // Guards against a scan that passes because it matched nothing.
    EXPECT_GT(icons, 40);
}

} // namespace
} // namespace iw::game

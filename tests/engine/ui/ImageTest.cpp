/*
 * Checks how much of an Image's rectangle is drawn for a given fill, and what reaches the UI mesh.
 * The geometry tests need no scene: they set fields on a bare Image, ask fillPolygon() for the
 * outline and measure it with area() and centroid(). The scene tests load JSON under the canvas or
 * place graphics on it, then read the component or the built mesh.
 */
#include "UiFixture.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/UiMesh.h"

#include <cmath>
#include <limits>

namespace iw {
namespace {

using test::UiTest;

// Shoelace formula: cross products of neighbouring points, with the modulo closing the outline
// from last to first. A 200 x 100 rectangle at the origin sums to 40000, halved to 20000. The
// absolute value makes the winding direction irrelevant; an outline that crosses itself would
// partly cancel out.
float area(const std::vector<glm::vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        glm::vec2 u = p[i], v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return std::abs(a) * 0.5f;
}

// The mean of the points, not the centre of the area, which is enough to tell sides apart. The
// list must not be empty, or this divides by zero.
glm::vec2 centroid(const std::vector<glm::vec2>& p) {
    glm::vec2 c(0.0f);
    for (auto& q : p) c += q;
    return c / static_cast<float>(p.size());
}

TEST(ImageFill, FillAmountIsClampedWhenSet) {
    struct Case {
        const char* what;
        float set, expect;
    } cases[] = {
        {"inside stays", 0.4f, 0.4f}, {"below 0 is 0", -0.5f, 0.0f}, {"above 1 is 1", 1.3f, 1.0f},
        {"not a number is empty", std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"infinity is full", std::numeric_limits<float>::infinity(), 1.0f},
    };
    ui::Image img;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        img.setFillAmount(c.set);
        EXPECT_FLOAT_EQ(img.fillAmount(), c.expect);
    }
    // The cool-down overlay: ten additions of 0.1 from empty end exactly full.
    img.setFillAmount(0);
    // Eleven steps go past full, and the clamp brings the sum back to exactly 1, so the check
    // needs no tolerance.
    for (int i = 0; i < 11; ++i) img.setFillAmount(img.fillAmount() + 0.1f);
    EXPECT_EQ(img.fillAmount(), 1.0f);
}

TEST(ImageFill, FillModesCutTheRect) {
    const ui::Rect r{{100, 100}, {300, 200}}; // 200 x 100
    struct Case {
        const char* what;
        ui::FillMethod method;
        // The meaning depends on the method: 0 is left for Horizontal but bottom for Vertical and
        // Radial, and the top is 1 for Vertical but 2 for Radial.
        int origin;
        bool clockwise;
        float fill;
        float areaFraction;
        glm::vec2 centroidSide; // sign of the centroid relative to the centre (0: at it)
    } cases[] = {
        {"unfilled draws the whole rect", ui::FillMethod::None, 0, true, 0.3f, 1.0f, {0, 0}},
        {"horizontal from the left", ui::FillMethod::Horizontal, 0, true, 0.25f, 0.25f, {-1, 0}},
        {"horizontal from the right", ui::FillMethod::Horizontal, 1, true, 0.25f, 0.25f, {1, 0}},
        {"vertical from the bottom", ui::FillMethod::Vertical, 0, true, 0.5f, 0.5f, {0, -1}},
        {"vertical from the top", ui::FillMethod::Vertical, 1, true, 0.5f, 0.5f, {0, 1}},
        {"radial from the top, clockwise: top-right quarter", ui::FillMethod::Radial, 2, true, 0.25f, 0.25f, {1, 1}},
        {"radial from the top, counter-clockwise: top-left quarter", ui::FillMethod::Radial, 2, false, 0.25f, 0.25f, {-1, 1}},
        {"radial from the bottom, half, clockwise: left half", ui::FillMethod::Radial, 0, true, 0.5f, 0.5f, {-1, 0}},
        {"radial three quarters", ui::FillMethod::Radial, 1, true, 0.75f, 0.75f, {0, 0}},
        {"radial full", ui::FillMethod::Radial, 0, true, 1.0f, 1.0f, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Image img;
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.fillClockwise = c.clockwise;
        img.setFillAmount(c.fill);
        auto poly = img.fillPolygon(r);
        // Stops the test here, because the measurements below need a real polygon.
        ASSERT_GE(poly.size(), 3u);
        EXPECT_NEAR(area(poly) / (200.0f * 100.0f), c.areaFraction, 1e-4f);
        // Radial cuts must end on the rectangle's border. The small margin allows for float
        // rounding.
        for (auto& p : poly) {
            EXPECT_GE(p.x, r.min.x - 1e-3f);
            EXPECT_LE(p.x, r.max.x + 1e-3f);
            EXPECT_GE(p.y, r.min.y - 1e-3f);
            EXPECT_LE(p.y, r.max.y + 1e-3f);
        }
        // A zero component is skipped, not compared with the centre. For the left quarter, x runs
        // from 100 to 150 and averages 125 against a centre of 200; -75 times the expected sign -1
        // is positive, so the row passes.
        if (c.centroidSide.x != 0 || c.centroidSide.y != 0) {
            // The fan's points without the shared centre say which part shows.
            std::vector<glm::vec2> rim(poly.begin() + (c.method == ui::FillMethod::Radial ? 1 : 0), poly.end());
            glm::vec2 d = centroid(rim) - r.center();
            if (c.centroidSide.x != 0) { EXPECT_GT(d.x * c.centroidSide.x, 0); }
            if (c.centroidSide.y != 0) { EXPECT_GT(d.y * c.centroidSide.y, 0); }
        }
    }
}

// On a square, an eighth of a turn from the middle of a side ends at a corner and cuts a triangle
// of 50 * 50 / 2 = 1250, an eighth of the area. Area therefore grows evenly at these steps, and
// three eighths give 3750.
TEST(ImageFill, RadialFillOfASquareGrowsWithTheAngle) {
    const ui::Rect sq{{0, 0}, {100, 100}};
    ui::Image img;
    img.fillMethod = ui::FillMethod::Radial;
    for (int eighth = 1; eighth < 8; ++eighth) {
        SCOPED_TRACE(eighth);
        img.setFillAmount(eighth / 8.0f);
        EXPECT_NEAR(area(img.fillPolygon(sq)), 10000.0f * eighth / 8.0f, 0.5f);
    }
}

TEST(ImageFill, EmptyFillDrawsNothing) {
    ui::Image img;
    img.fillMethod = ui::FillMethod::Horizontal;
    img.setFillAmount(0);
    // No points at all, rather than a strip of zero width.
    EXPECT_TRUE(img.fillPolygon({{0, 0}, {10, 10}}).empty());
}

class ImageScene : public UiTest {};

TEST_F(ImageScene, SceneFilesNameFillModesAndTheirFillIsClamped) {
    // The amount of 1.5 must come out as 1, so loading has to apply the same limit as
    // setFillAmount().
    SceneLoader::loadText(*scene, R"({"objects": [{"name": "Bar", "components": [
        {"type": "RectTransform", "sizeDelta": [400, 30]},
        {"type": "Image", "fillMethod": "horizontal", "fillAmount": 1.5, "color": "#ff3030", "cornerRadius": 15}]}]})",
                          "bar.json", canvasObject);
    auto* img = scene->find("Canvas/Bar")->getComponent<ui::Image>();
    EXPECT_EQ(img->fillMethod, ui::FillMethod::Horizontal);
    EXPECT_EQ(img->fillAmount(), 1.0f);
    // A misspelt method rejects the scene instead of drawing the image unfilled.
    EXPECT_THROW(SceneLoader::loadText(*scene, R"({"objects": [{"name": "X", "components": [
        {"type": "Image", "fillMethod": "diagonal"}]}]})", "bad.json"),
                 SceneError);
}

TEST_F(ImageScene, InactiveAndTransparentGraphicsAddNoGeometry) {
    ui::Image* shown = image("Shown", {100, 100}, {50, 50});
    ui::Image* clear = image("Clear", {300, 100}, {50, 50});
    clear->color = Color::clear();
    ui::Image* off = image("Off", {500, 100}, {50, 50});
    off->gameObject().setActive(false);
    frames(1);
    ui::UiMesh mesh;
    ui.buildMesh(mesh);
    EXPECT_EQ(ui.stats().graphics, 1);
    // The one visible image is a quad made of two triangles, 2 * 3 vertices. More would mean that
    // the transparent or the inactive one was added.
    EXPECT_EQ(mesh.vertices().size(), 6u);
    EXPECT_EQ(mesh.batches().size(), 1u);
    (void)shown;
}

} // namespace
} // namespace iw

/*
 * Draws the ui_demo scene in an offscreen window and checks its HUD against the pixels that come
 * back. SetUp creates the window, renderer and UI, lends the last two to the engine as systems and
 * loads the scene; TearDown undoes this. A test steps the engine, finds a HUD element by its scene
 * path, takes its rectangle in UI coordinates and looks up the matching pixel through at(). Frames
 * have to run before pixels are read, because the HUD is drawn there.
 */
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "kits/joystick/Joystick.h"

#include <gtest/gtest.h>

namespace iw {
namespace {

constexpr int kW = 1280, kH = 720;

// The demo HUD drawn offscreen over its little city, as a player would see it.
class HudScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        window = Window::tryOffscreen(kW, kH, &why);
        // With no GL context the test counts as skipped, not failed, and why carries the reason
        // into the report.
        if (!window) GTEST_SKIP() << "no GL context: " << why;
        Time::reset();
        Input::reset();
        Assets::setRoot(IRONWING_ASSET_DIR);
        renderer = std::make_unique<Renderer>(*window);
        ui = std::make_unique<ui::UiSystem>(window.get());
        ui->attachRenderer(*renderer);
        engine.addSystem(ui.get());
        engine.addSystem(renderer.get());
        engine.setSceneBuilder([](Scene& s, const std::string& name) { SceneLoader::loadScene(s, name); });
        engine.loadSceneNow("ui_demo");
    }
    void TearDown() override {
        // gtest calls TearDown even when SetUp has skipped, and then neither system exists.
        if (!window) return;
        // The engine was given raw pointers, so both systems leave it before they are destroyed.
        engine.removeSystem(renderer.get());
        engine.removeSystem(ui.get());
        ui.reset();
        renderer.reset();
    }
    // Pixels are top row first; the UI's y counts from the bottom.
    glm::u8vec4 at(const Image& img, glm::vec2 uiPoint) const {
        // UI y 0 reads row 719 and y 719 reads row 0. Fractions are cut off, and a y of 720 would
        // ask for row -1, so points must lie inside the screen.
        return img.at(static_cast<int>(uiPoint.x), kH - 1 - static_cast<int>(uiPoint.y));
    }
    glm::vec2 centreOf(const std::string& path) {
        return engine.scene().find(path)->getComponent<ui::RectTransform>()->rect().center();
    }

    std::string why;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<ui::UiSystem> ui;
    Engine engine;
};

TEST_F(HudScreenshot, ButtonsAFilledBarAndTextAreDrawnWhereTheyAreTouched) {
    engine.frame(1.0 / 60);
    engine.frame(1.0 / 60);
    std::string path = std::string(IRONWING_TEST_BINARY_DIR) + "/ui_demo_hud.png";
    ASSERT_TRUE(renderer->screenshot(path));
    Image img = renderer->readPixels();
    ASSERT_EQ(img.width, kW);

    // The fire button is red at its centre, where a finger presses it.
    glm::vec2 fire = centreOf("/HUD/FireButton");
    glm::u8vec4 p = at(img, fire + glm::vec2(0, 40));
    EXPECT_GT(p.r, 150);
    EXPECT_LT(p.g, 120);
    EXPECT_EQ(ui->raycast(fire)->gameObject().name(), "FireButton");

    // The health bar is red where filled (72%) and dark past the fill.
    ui::Rect bar = engine.scene().find("/HUD/HealthBar/Fill")->getComponent<ui::RectTransform>()->rect();
    // The samples sit at 30% and 90% of the width, well to either side of the 72% edge.
    glm::u8vec4 filled = at(img, bar.at({0.3f, 0.5f})), empty = at(img, bar.at({0.9f, 0.5f}));
    EXPECT_GT(filled.r, 180);
    EXPECT_LT(empty.r, 80);

    // The label draws light glyph pixels inside its box.
    ui::Rect label = engine.scene().find("/HUD/Objective/Text")->getComponent<ui::RectTransform>()->rect();
    int bright = 0;
    for (int x = static_cast<int>(label.min.x); x < static_cast<int>(label.max.x); ++x) {
        glm::u8vec4 q = at(img, {static_cast<float>(x), label.center().y});
        if (q.r > 200 && q.g > 200 && q.b > 200) ++bright;
    }
    EXPECT_GT(bright, 20);
}

TEST_F(HudScreenshot, PressingTheFireButtonDarkensIt) {
    engine.frame(1.0 / 60);
    glm::vec2 fire = centreOf("/HUD/FireButton");
    // The comma operator finishes the frame before the pixels are read, so this image shows the
    // button unpressed.
    Image before = (engine.frame(1.0 / 60), renderer->readPixels());
    ui->pointerDown(0, fire);
    engine.frame(1.0 / 60);
    Image held = renderer->readPixels();
    EXPECT_LT(at(held, fire + glm::vec2(0, 40)).r, at(before, fire + glm::vec2(0, 40)).r);
    ui->pointerUp(0, fire);
}

} // namespace
} // namespace iw

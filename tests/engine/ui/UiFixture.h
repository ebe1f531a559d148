/*
 * Gives the UI tests their common ground: an engine with one scene, a UI system and a canvas,
 * along with helpers that build elements and compare rects. A test builds its tree, calls frames
 * to have it laid out, and reads the result through rectOf or the UI system.
 */
#pragma once
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>
#include <string>

namespace iw::test {

// A headless engine with the UI system on a 1920x1080 screen and one canvas at that
// reference resolution, so canvas units are pixels unless a test changes the screen.
class UiTest : public ::testing::Test {
protected:
    UiTest() {
        // Time and Input are static and outlive a test, so they are reset before the engine starts
        // using them.
        Time::reset();
        Input::reset();
        scene = &engine.loadSceneNow("ui");
        ui.setScreenSize({1920, 1080});
        engine.addSystem(&ui);
        canvasObject = scene->createObject("Canvas");
        canvas = canvasObject->addComponent<ui::Canvas>();
        canvasObject->addComponent<ui::RectTransform>();
    }
    // ui is declared after engine and so is destroyed before it; taking it out here keeps the
    // engine from holding a pointer to a dead system.
    ~UiTest() override { engine.removeSystem(&ui); }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60.0);
    }

    // A UI object anchored at one point of its parent (bottom-left 0,0).
    GameObject* element(const std::string& name, GameObject* parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                        glm::vec2 size) {
        GameObject* o = scene->createObject(name, parent ? parent : canvasObject);
        auto* rt = o->addComponent<ui::RectTransform>();
        // With both anchors on one point the size is exactly sizeDelta. Tests that stretch an
        // element set anchorMax afterwards.
        rt->anchorMin = rt->anchorMax = anchor;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return o;
    }
    ui::Image* image(const std::string& name, glm::vec2 center, glm::vec2 size, GameObject* parent = nullptr) {
        GameObject* o = element(name, parent, {0, 0}, {0.5f, 0.5f}, center, size);
        return o->addComponent<ui::Image>();
    }
    ui::Button* button(const std::string& name, glm::vec2 center, glm::vec2 size = {100, 100}) {
        // The image is added first, so the button has a graphic on its own object to tint and to
        // be touched through.
        ui::Image* img = image(name, center, size);
        return img->gameObject().addComponent<ui::Button>();
    }
    static ui::Rect rectOf(GameObject* o) { return o->getComponent<ui::RectTransform>()->rect(); }

    Engine engine;
    Scene* scene = nullptr;
    ui::UiSystem ui;
    GameObject* canvasObject = nullptr;
    ui::Canvas* canvas = nullptr;
};

// The tolerance leaves room for expected values rounded to three places, such as 21.333.
inline void expectRect(const ui::Rect& r, glm::vec2 min, glm::vec2 max, float tol = 0.01f) {
    EXPECT_NEAR(r.min.x, min.x, tol);
    EXPECT_NEAR(r.min.y, min.y, tol);
    EXPECT_NEAR(r.max.x, max.x, tol);
    EXPECT_NEAR(r.max.y, max.y, tol);
}

} // namespace iw::test

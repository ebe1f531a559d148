/*
 * Drives an on-screen stick and a look pad with simulated pointers and checks the input axes they
 * write. The fixture builds both from plain UI images and runs one frame; tests then send
 * pointerDown, pointerMove and pointerUp to the UI and read the result from Input. Most checks
 * follow a pointer call directly, with no frame between, so the controls must write their axes
 * while handling the event. Each finger has its own pointer id, which is what lets stick and pad
 * work side by side.
 */
#include "kits/joystick/Joystick.h"
#include "kits/joystick/TouchPad.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/InputBindings.h"
#include "tests/engine/ui/UiFixture.h"

namespace iw {
namespace {

// A 300-unit stick centred at (250, 250) on the reference screen, radius 150, dead zone 0.1,
// and a look pad over the right half.
class JoystickTest : public test::UiTest {
protected:
    JoystickTest() {
        ui::Image* base = image("Joystick", {250, 250}, {300, 300});
        GameObject* h = element("Handle", &base->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 120});
        h->addComponent<ui::Image>();
        stick = base->gameObject().addComponent<Joystick>();
        stick->handle = h->getComponent<ui::RectTransform>();
        handle = h->getComponent<ui::RectTransform>();
        // The pad covers x from 960 to 1920 over the full height. Its image is fully transparent
        // yet still has to take touches, as the look pad tests press on it.
        ui::Image* padArea = image("LookPad", {1440, 540}, {960, 1080});
        padArea->color = Color::clear();
        pad = padArea->gameObject().addComponent<TouchPad>();
        frames(1);
    }
    glm::vec2 axes() const { return {Input::getAxis("Horizontal"), Input::getAxis("Vertical")}; }
    Joystick* stick = nullptr;
    ui::RectTransform* handle = nullptr;
    TouchPad* pad = nullptr;
};

TEST_F(JoystickTest, TheHandleFollowsTheFingerAndTheAxesReadItsOffset) {
    // With radius 150 and dead zone 0.1, the live range is stretched back to 0..1: 82.5 / 150 =
    // 0.55, and (0.55 - 0.1) / 0.9 = 0.5. The finger at (10, -5) is 11.2 units out, or 0.075, so
    // the axes read zero although the handle still moves with it.
    struct Case {
        const char* what;
        glm::vec2 finger; // relative to the centre, canvas units
        glm::vec2 axes;
        glm::vec2 handleAt;
    } cases[] = {
        {"inside the dead zone reads nothing", {10, -5}, {0, 0}, {10, -5}},
        {"half way right", {82.5f, 0}, {0.5f, 0}, {82.5f, 0}},
        {"full up", {0, 150}, {0, 1}, {0, 150}},
        {"beyond the rim is clamped to it", {0, -400}, {0, -1}, {0, -150}},
        {"diagonals stay inside the unit circle", {300, 300}, {0.70711f, 0.70711f}, {106.066f, 106.066f}},
    };
    // One press serves all the cases. The finger stays down while the table moves it, so each
    // result must depend on its present position and not on the path there.
    ui.pointerDown(3, {250, 250});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.pointerMove(3, glm::vec2(250, 250) + c.finger);
        EXPECT_NEAR(axes().x, c.axes.x, 1e-4f);
        EXPECT_NEAR(axes().y, c.axes.y, 1e-4f);
        EXPECT_NEAR(handle->anchoredPosition.x, c.handleAt.x, 1e-3f);
        EXPECT_NEAR(handle->anchoredPosition.y, c.handleAt.y, 1e-3f);
    }
}

TEST_F(JoystickTest, ReleasingCentresTheStickAndZeroesTheAxes) {
    struct Case {
        const char* what;
        std::function<void(Joystick*, ui::UiSystem&)> release;
    } cases[] = {
        {"lifting the finger", [](Joystick*, ui::UiSystem& ui) { ui.pointerUp(1, {400, 400}); }},
        {"the pointer-up operation (the tutorial)", [](Joystick* j, ui::UiSystem&) { j->OnPointerUp(); }},
        {"by name through a binding", [](Joystick* j, ui::UiSystem&) { callOperation(*j, "OnPointerUp", json::array()); }},
        {"hiding the stick", [](Joystick* j, ui::UiSystem&) { j->gameObject().setActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hiding the stick leaves it inactive, so a case placed after that one needs it switched
        // on again.
        stick->gameObject().setActive(true);
        frames(1);
        ui.pointerDown(1, {250, 250});
        ui.pointerMove(1, {400, 400});
        // Guards against a hollow pass: the stick must really be deflected before its release is
        // checked. The finger is 150 units out on both axes, which clamps to a length of 1.
        ASSERT_GT(glm::length(axes()), 0.9f);
        c.release(stick, ui);
        EXPECT_EQ(axes(), glm::vec2(0.0f));
        EXPECT_EQ(handle->anchoredPosition, glm::vec2(0.0f));
        EXPECT_FALSE(stick->held());
        // The finger no longer drives it, even if it is still down.
        ui.pointerMove(1, {250, 400});
        EXPECT_EQ(axes(), glm::vec2(0.0f));
        // Lifts pointer 1 in the cases that released the stick some other way, so that the next
        // case starts with a fresh press.
        ui.pointerUp(1, {250, 400});
    }
}

TEST_F(JoystickTest, AScenarioAxisStaysWhileTheStickIsUntouched) {
    Input::setAxis("Horizontal", 0.4f);
    frames(2);
    // A release without a press must leave the axes alone, or it would wipe a value that something
    // other than the stick has set.
    stick->OnPointerUp();
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.4f);
}

TEST_F(JoystickTest, PlaneLevelsUseTheirOwnAxisNames) {
    stick->horizontalAxis = "PlaneHorizontal";
    stick->verticalAxis = "PlaneVertical";
    ui.pointerDown(0, {250, 250});
    // The offset (82.5, -150) is 171.2 long, past the 150 rim, so it is scaled to length 1: 82.5 /
    // 171.2 = 0.482 and -150 / 171.2 = -0.876.
    ui.pointerMove(0, {250 + 82.5f, 250 - 150});
    EXPECT_NEAR(Input::getAxis("PlaneHorizontal"), 0.482f, 0.001f); // clamped to the rim
    EXPECT_LT(Input::getAxis("PlaneVertical"), -0.8f);
    // The default axes stay at zero, so renaming redirects the output and does not copy it.
    EXPECT_EQ(axes(), glm::vec2(0.0f));
}

TEST_F(JoystickTest, StickAndLookPadWorkWithTwoFingersAtOnce) {
    ui.pointerDown(1, {250, 250});
    ui.pointerMove(1, {400, 250});
    ui.pointerDown(2, {1400, 500});
    // The pad reports movement per frame, so this frame separates the press from the move measured
    // next.
    frames(1);
    ui.pointerMove(2, {1410, 500}); // 10 units this frame: 10 × 0.05
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal_Touch"), 0.5f);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 1.0f);
    frames(1);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal_Touch"), 0.0f) << "no movement this frame";
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 1.0f) << "the stick holds while its finger does";
    // From (1410, 500) this is -20 and +30 units. Times 0.05 that gives exactly -1 across and 1.5
    // up, which is cut to 1.
    ui.pointerMove(2, {1390, 530});
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal_Touch"), -1.0f) << "clamped";
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical_Touch"), 1.0f);
    ui.pointerUp(2, {1390, 530});
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal_Touch"), 0.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 1.0f);
    ui.pointerUp(1, {400, 250});
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.0f);
}

TEST_F(JoystickTest, TheLookPadFollowsTheCameraSettings) {
    InputBindings settings;
    settings.setLookSensitivity(2.0f);
    settings.setInvertY(true);
    // Moving by (5, 2) at 0.05 per unit and sensitivity 2 gives 0.5 and 0.2, and the inversion
    // flips the second to -0.2. The settings object is never handed to the pad.
    ui.pointerDown(2, {1400, 500});
    ui.pointerMove(2, {1405, 502});
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal_Touch"), 0.5f);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical_Touch"), -0.2f);
}

TEST_F(JoystickTest, OnASmallerScreenTheStickKeepsItsProportions) {
    // Half the reference size in both directions, so the centre moves from 250 to 125 and the
    // half-way offset from 82.5 to 41.25. The frame that follows lets the canvas take up the new
    // size before the press.
    ui.setScreenSize({960, 540});
    frames(1);
    ui.pointerDown(0, {125, 125});
    ui.pointerMove(0, {125 + 41.25f, 125});
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.5f, 1e-4f);
}

} // namespace
} // namespace iw

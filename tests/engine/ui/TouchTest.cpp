/*
 * Checks which graphic a touch hits and what the control behind it reports. A press is hit-tested
 * from the top-most graphic down, then handed up the tree to a control, which owns that finger
 * until it lifts. The tests drive pointerDown, pointerMove and pointerUp by hand and count the
 * press, release and click events that follow. A frame is run after building the tree, so that the
 * rects are laid out before the first touch.
 */
#include "UiFixture.h"

namespace iw {
namespace {

using test::UiTest;

// Counts what a control's bindings did.
struct Counts {
    int press = 0, release = 0, click = 0;
};
// The listeners hold a reference to n, and its address is also their key, so n must stay in place
// for as long as the control can still send events.
void count(Control* c, Counts& n) {
    c->onPress.addListener(&n, [&n](const json&) { ++n.press; });
    c->onRelease.addListener(&n, [&n](const json&) { ++n.release; });
    c->onClick.addListener(&n, [&n](const json&) { ++n.click; });
}

class HitTest : public UiTest {};

TEST_F(HitTest, TheTopMostLiveRaycastTargetWins) {
    struct Case {
        const char* what;
        std::function<void(ui::Image* under, ui::Image* over)> change;
        const char* expected;
    } cases[] = {
        {"the later sibling covers the earlier", [](ui::Image*, ui::Image*) {}, "Over"},
        {"an inactive object takes no touch", [](ui::Image*, ui::Image* o) { o->gameObject().setActive(false); }, "Under"},
        {"a graphic that is no raycast target lets the touch through", [](ui::Image*, ui::Image* o) { o->raycastTarget = false; }, "Under"},
        {"a disabled graphic lets the touch through", [](ui::Image*, ui::Image* o) { o->setEnabled(false); }, "Under"},
        {"a fully transparent graphic still takes it", [](ui::Image*, ui::Image* o) { o->color = Color::clear(); }, "Over"},
        {"an inactive parent hides its children too",
         [](ui::Image*, ui::Image* o) { o->transform().parent()->gameObject().setActive(false); }, "Under"},
        {"nothing left under the finger", [](ui::Image* u, ui::Image* o) { u->raycastTarget = o->raycastTarget = false; }, ""},
    };
    // The objects are built anew for each case, so a change made by one can't reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Image* under = image("Under", {500, 500}, {200, 200});
        GameObject* group = element("Group", nullptr, {0, 0}, {0, 0}, {0, 0}, {1920, 1080});
        // The pivot and position are 0, so the group's lower-left corner stays on the canvas's and
        // Over covers 450 to 650. Under covers 400 to 600, and the touch at 520 lies in both.
        group->getComponent<ui::RectTransform>()->anchorMax = {1, 1};
        ui::Image* over = image("Over", {550, 550}, {200, 200}, group);
        c.change(under, over);
        frames(1);
        ui::Graphic* hit = ui.raycast({520, 520});
        // A miss gives a null graphic, which the last case expects as an empty name.
        EXPECT_EQ(hit ? hit->gameObject().name() : std::string(), c.expected);
        scene->destroy(&under->gameObject());
        scene->destroy(group);
        // Destroyed objects go at the end of a frame; without this one the old images would still
        // be there in the next case.
        frames(1);
    }
}

TEST_F(HitTest, ChildrenCoverParentsAndTouchesGoUpToTheirControl) {
    ui::Button* fire = button("Fire", {1700, 200}, {160, 160});
    GameObject* icon = element("Icon", &fire->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 80});
    icon->addComponent<ui::Image>();
    Counts n;
    count(fire, n);
    frames(1);
    EXPECT_EQ(ui.raycast({1700, 200})->gameObject().name(), "Icon");
    EXPECT_TRUE(ui.pointerDown(0, {1700, 200}));
    EXPECT_TRUE(fire->pressed());
    // The finger has moved by 5 units but is still on the button, so lifting it counts as a click.
    ui.pointerUp(0, {1705, 195});
    EXPECT_EQ(n.click, 1);
    EXPECT_FALSE(ui.pointerDown(1, {10, 10})) << "empty screen is free for camera drags";
}

TEST_F(HitTest, AButtonOnAHigherCanvasCoversOneBelow) {
    ui::Button* hud = button("HudButton", {300, 300}, {200, 200});
    GameObject* dialogs = scene->createObject("Dialogs");
    dialogs->addComponent<ui::Canvas>()->sortOrder = 1;
    // A plain image with no control: it takes the touch, and pointerDown returns true although
    // nothing is pressed.
    ui::Image* panel = image("Panel", {300, 300}, {400, 400}, dialogs);
    frames(1);
    EXPECT_EQ(ui.raycast({300, 300}), panel);
    EXPECT_TRUE(ui.pointerDown(0, {300, 300})) << "a panel blocks touches to the HUD under it";
    EXPECT_FALSE(hud->pressed());
}

class MultiTouch : public UiTest {};

TEST_F(MultiTouch, EachFingerOwnsTheControlItWentDownOn) {
    ui::Button* fly = button("Fly", {1500, 200});
    ui::Button* fire = button("Fire", {1750, 200});
    Counts nFly, nFire;
    count(fly, nFly);
    count(fire, nFire);
    frames(1);

    ui.pointerDown(1, {1500, 200});
    ui.pointerDown(2, {1750, 200});
    EXPECT_TRUE(fly->pressed());
    EXPECT_TRUE(fire->pressed());
    // Ownership is kept per finger id, so the two presses don't disturb each other.
    EXPECT_EQ(ui.pointerOwner(1), fly);
    EXPECT_EQ(ui.pointerOwner(2), fire);

    // Finger 1 slides onto the fire button: it still belongs to fly.
    ui.pointerMove(1, {1750, 210});
    EXPECT_EQ(ui.pointerOwner(1), fly);
    // Fire spans 1700 to 1800, so the finger lifts over it, yet the release goes to fly and fire
    // gets no event from it.
    ui.pointerUp(1, {1750, 210});
    EXPECT_FALSE(fly->pressed());
    EXPECT_EQ(nFly.release, 1);
    EXPECT_EQ(nFly.click, 0) << "released outside the button it pressed";
    EXPECT_TRUE(fire->pressed()) << "lifting one finger keeps the other held";
    EXPECT_EQ(nFire.release, 0);

    // Holding needs no further pointer events: the press lasts over frames in which nothing is
    // sent.
    frames(3);
    EXPECT_TRUE(fire->pressed());
    ui.pointerUp(2, {1750, 200});
    EXPECT_EQ(nFire.click, 1);
    EXPECT_EQ(nFire.press, 1);
}

TEST_F(MultiTouch, ASecondFingerOnAHeldButtonDoesNotPressItAgain) {
    ui::Button* fire = button("Fire", {1750, 200});
    Counts n;
    count(fire, n);
    frames(1);
    ui.pointerDown(1, {1750, 200});
    ui.pointerDown(2, {1760, 200});
    // The second finger never became the button's holder, so lifting it gives neither a release
    // nor a click, even though it lifts over the button.
    ui.pointerUp(2, {1760, 200});
    EXPECT_TRUE(fire->pressed());
    EXPECT_EQ(n.press, 1);
    EXPECT_EQ(n.release, 0);
    ui.pointerUp(1, {1750, 200});
    EXPECT_EQ(n.click, 1);
}

TEST_F(MultiTouch, DeactivatingAHeldButtonReleasesIt) {
    ui::Button* boost = button("Boost", {1750, 200});
    Counts n;
    count(boost, n);
    frames(1);
    ui.pointerDown(1, {1750, 200});
    // The release comes from within setActive, with no frame in between, so whatever the button
    // was holding on stops at once. The later pointerUp must not release it a second time.
    boost->gameObject().setActive(false);
    EXPECT_EQ(n.release, 1);
    ui.pointerUp(1, {1750, 200});
    EXPECT_EQ(n.release, 1);
    EXPECT_EQ(n.click, 0);
}

class ButtonState : public UiTest {};

TEST_F(ButtonState, BecomingNonInteractableWhileHeldGivesNoClick) {
    ui::Button* rocket = button("Rocket", {1700, 400});
    Counts n;
    count(rocket, n);
    frames(1);
    ui.pointerDown(0, {1700, 400});
    rocket->setInteractable(false); // the launcher starts its cool-down
    // The finger lifts over the button, which would normally be a click; only the release is
    // reported, so press and release stay paired.
    ui.pointerUp(0, {1700, 400});
    EXPECT_EQ(n.press, 1);
    EXPECT_EQ(n.release, 1);
    EXPECT_EQ(n.click, 0);
    // Not interactable: the touch stops on it but presses nothing.
    EXPECT_TRUE(ui.pointerDown(0, {1700, 400}));
    EXPECT_FALSE(rocket->pressed());
    ui.pointerUp(0, {1700, 400});
    EXPECT_EQ(n.press, 1);
}

TEST_F(ButtonState, TheGraphicIsTintedByState) {
    ui::Button* b = button("B", {500, 500});
    auto* img = b->gameObject().getComponent<ui::Image>();
    img->color = {1.0f, 0.5f, 0.0f, 1.0f};
    struct Case {
        const char* what;
        bool interactable, pressed;
        Color tint;
    } cases[] = {
        {"normal", true, false, b->normalColor},
        {"pressed", true, true, b->pressedColor},
        {"disabled", false, false, b->disabledColor},
    };
    // The first case's frame lays the button out before the second case touches it, so the normal
    // case has to come first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b->setInteractable(c.interactable);
        if (c.pressed) ui.pointerDown(0, {500, 500});
        frames(1);
        EXPECT_EQ(img->tint, c.tint);
        // The tint multiplies the image's own colour instead of replacing it: green is 0.5 times
        // the tint's green.
        EXPECT_FLOAT_EQ(img->drawColor().g, 0.5f * c.tint.g);
        // Lifts the finger of the pressed case, so that the next case doesn't start with a held
        // button.
        ui.pointerUp(0, {500, 500});
    }
}

TEST_F(ButtonState, ATapByPathPressesTheSameButtonAFingerDoes) {
    ui::Button* b = button("Pause", {100, 1000});
    Counts n;
    count(b, n);
    frames(1);
    // Looking up the Control base type finds the Button, so a caller needs only the path and not
    // the kind of control.
    auto* found = scene->find("/Canvas/Pause")->getComponent<Control>();
    ASSERT_EQ(found, b);
    EXPECT_TRUE(found->tap());
    ui.pointerDown(0, {100, 1000});
    ui.pointerUp(0, {100, 1000});
    // One click comes from tap and one from the finger.
    EXPECT_EQ(n.click, 2);
}

TEST_F(ButtonState, AScaledButtonIsTouchedWhereItIsDrawn) {
    ui::Button* b = button("Jump", {500, 500}, {200, 200});
    b->transform().setLocalScale({0.5f, 0.5f, 1});
    frames(1);
    // Unscaled, the button would reach from 400 to 600; at half scale it is drawn from 450 to 550,
    // so 560 misses and 540 hits.
    EXPECT_EQ(ui.raycast({560, 500}), nullptr);
    EXPECT_NE(ui.raycast({540, 500}), nullptr);
}

} // namespace
} // namespace iw

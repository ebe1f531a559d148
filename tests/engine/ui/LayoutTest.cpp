/*
 * Checks where UI elements land in screen pixels and in which order they are drawn. The tests
 * build small trees of elements, run a frame so that the layout takes place, and compare rects,
 * the draw list or a raycast with values worked out by hand. Coordinates start at the bottom-left
 * and y goes up, so a bottom inset raises the lower edge of the layout. Changes are followed by a
 * frame before their effect is checked.
 */
#include "UiFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace iw {
namespace {

using test::expectRect;
using test::UiTest;

// A match of 0 scales the canvas by the screen's width against the reference and 1 by its height.
// The expected rects are in screen pixels, not canvas units, and hold minimum x, minimum y,
// maximum x, maximum y.
struct Screen {
    const char* what;
    glm::ivec2 size;
    float match;
    glm::vec4 insets; // left, top, right, bottom
    float scale;
    // Expected rects, min then max.
    glm::vec4 stick, pause, bar, strip;
};

class Layout : public UiTest {};

// An element's pivot sits at its anchor point plus the scaled anchoredPosition. With the notch the
// safe area is x 80 to 2340 and y 40 to 1080, so the stick starts at 80 + 40 = 120 and 40 + 40 =
// 80, and the bar centres on 1210. On the 4:3 screen the scale is 1024 / 1920 = 0.5333, which
// turns the stick's offset of 40 into 21.333 and its size of 300 into 160.
TEST_F(Layout, AnchorsAndPivotsPlaceTheHudOnEveryScreen) {
    const Screen screens[] = {
        {"16:9 at the reference size", {1920, 1080}, 0.5f, {0, 0, 0, 0}, 1.0f,
         {40, 40, 340, 340}, {30, 930, 150, 1050}, {660, 1020, 1260, 1060}, {50, 0, 1870, 80}},
        {"16:9 at half size scales everything by half", {960, 540}, 0.5f, {0, 0, 0, 0}, 0.5f,
         {20, 20, 170, 170}, {15, 465, 75, 525}, {330, 510, 630, 530}, {25, 0, 935, 40}},
        {"19.5:9 with a notch on the left and a gesture bar keeps inside the safe area", {2340, 1080}, 1.0f,
         {80, 0, 0, 40}, 1.0f,
         {120, 80, 420, 380}, {110, 930, 230, 1050}, {910, 1020, 1510, 1060}, {130, 40, 2290, 120}},
        {"4:3 matched on width shrinks to the width", {1024, 768}, 0.0f, {0, 0, 0, 0}, 1024.0f / 1920.0f,
         {21.333f, 21.333f, 181.333f, 181.333f}, {16, 688, 80, 752}, {352, 736, 672, 757.333f},
         {26.667f, 0, 997.333f, 42.667f}},
    };
    GameObject* stick = element("Stick", nullptr, {0, 0}, {0, 0}, {40, 40}, {300, 300});
    GameObject* pause = element("Pause", nullptr, {0, 1}, {0, 1}, {30, -30}, {120, 120});
    GameObject* bar = element("Bar", nullptr, {0.5f, 1}, {0.5f, 1}, {0, -20}, {600, 40});
    GameObject* strip = element("Strip", nullptr, {0, 0}, {0.5f, 0}, {0, 0}, {-100, 80});
    // Anchors at 0 and 1 stretch the strip across its parent, and the sizeDelta of -100 is then
    // taken off that width: 1920 - 100 = 1820, centred by the 0.5 pivot as 50 to 1870.
    strip->getComponent<ui::RectTransform>()->anchorMax = {1, 0};

    for (const Screen& s : screens) {
        SCOPED_TRACE(s.what);
        ui.setScreenSize(s.size);
        ui.setSafeAreaInsets(s.insets.x, s.insets.y, s.insets.z, s.insets.w);
        canvas->matchWidthOrHeight = s.match;
        frames(1);
        EXPECT_NEAR(canvas->scaleFactor(), s.scale, 1e-4f);
        auto check = [](GameObject* o, glm::vec4 e) { expectRect(test::UiTest::rectOf(o), {e.x, e.y}, {e.z, e.w}); };
        check(stick, s.stick);
        check(pause, s.pause);
        check(bar, s.bar);
        check(strip, s.strip);
    }
}

// A dimmer behind a dialog covers the notch and gesture strips too; what sits on it stays in
// the safe area, and a backdrop that does not reach the canvas's edge is left as laid out.
TEST_F(Layout, ABackdropReachesPastTheSafeAreaToTheScreensEdges) {
    ui.setScreenSize({2340, 1080});
    ui.setSafeAreaInsets(80, 0, 0, 40);
    canvas->matchWidthOrHeight = 1.0f;
    auto stretched = [&](const char* name, bool bleed, GameObject* parent = nullptr) {
        GameObject* o = element(name, parent, {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        auto* rt = o->getComponent<ui::RectTransform>();
        rt->anchorMax = {1, 1};
        rt->bleed = bleed;
        o->addComponent<ui::Image>();
        return o;
    };
    GameObject* plain = stretched("Plain", false);
    GameObject* dim = stretched("Dim", true);
    // Placed by the dimmer's rect before it is widened: the centre is 1210, 560, while the widened
    // rect would give 1170, 540.
    GameObject* panel = element("Panel", dim, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    GameObject* inset = element("Inset", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 300});
    inset->getComponent<ui::RectTransform>()->bleed = true;
    // The left, top and bottom edges lie on the canvas's edges and move out to the screen's; the
    // right edge, at 80 + 2260 / 2 = 1210, stays.
    GameObject* half = element("Half", nullptr, {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    half->getComponent<ui::RectTransform>()->anchorMax = {0.5f, 1};
    half->getComponent<ui::RectTransform>()->bleed = true;
    frames(1);
    expectRect(rectOf(plain), {80, 40}, {2340, 1080});
    expectRect(rectOf(dim), {0, 0}, {2340, 1080});
    expectRect(rectOf(panel), {1010, 460}, {1410, 660});
    expectRect(rectOf(inset), {910, 410}, {1510, 710});
    expectRect(rectOf(half), {0, 0}, {1210, 1080});
    // The strip it now covers takes touches like the rest of it.
    EXPECT_EQ(ui.raycast({40, 500}), dim->getComponent<ui::Image>());
}

TEST_F(Layout, ChildrenFollowTheirParentsRectAndScale) {
    GameObject* panel = element("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 400});
    GameObject* fill = element("Fill", panel, {0, 0}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    // The anchors span the panel, so the sizeDelta of -20 leaves a margin of 10 on each side: 560
    // to 1360 becomes 570 to 1350.
    fill->getComponent<ui::RectTransform>()->anchorMax = {1, 1};
    GameObject* corner = element("Corner", panel, {1, 1}, {1, 1}, {-10, -10}, {50, 50});
    frames(1);
    expectRect(rectOf(panel), {560, 340}, {1360, 740});
    expectRect(rectOf(fill), {570, 350}, {1350, 730});
    expectRect(rectOf(corner), {1300, 680}, {1350, 730});

    // A pressed-button tween scales the object: it and its children shrink about its pivot.
    panel->transform().setLocalScale({0.5f, 0.5f, 1});
    // Distances to the panel's pivot at 960, 540 are halved, so the corner's left edge goes from
    // 1300 to 960 + 340 / 2 = 1130.
    frames(1);
    expectRect(rectOf(panel), {760, 440}, {1160, 640});
    expectRect(rectOf(fill), {765, 445}, {1155, 635});
    expectRect(rectOf(corner), {1130, 610}, {1155, 635});
    // layoutRect leaves out the object's own scale, so it stays put while rect shrinks.
    expectRect(panel->getComponent<ui::RectTransform>()->layoutRect(), {560, 340}, {1360, 740});
}

TEST_F(Layout, CanvasesDrawInSortOrderAndInactiveObjectsAreLeftOut) {
    ui::Image* low = image("Low", {100, 100}, {50, 50});
    GameObject* topCanvas = scene->createObject("Dialogs");
    auto* top = topCanvas->addComponent<ui::Canvas>();
    top->sortOrder = 5;
    ui::Image* high = image("High", {100, 100}, {50, 50}, topCanvas);
    // Raised above the canvas that was created later, so a list in creation order would fail. The
    // draw list runs from back to front.
    canvas->sortOrder = 10;
    ui::Image* hidden = image("Hidden", {100, 100}, {50, 50});
    hidden->gameObject().setActive(false);
    frames(1);
    const auto& list = ui.drawList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], high);
    EXPECT_EQ(list[1], low);
}

// The layout keeps the flattened canvas tree between frames; every change to the tree, its
// components, its fields or the screen must show in the next frame's draw list and rects.
TEST_F(Layout, TheLayoutFollowsEveryChangeOfTheCanvasTree) {
    ui::Image* a = image("A", {100, 100}, {50, 50});
    ui::Image* b = image("B", {300, 100}, {50, 50});
    GameObject* panel = element("Panel", nullptr, {0, 0}, {0, 0}, {0, 0}, {400, 400});
    ui::Button* ok = button("Ok", {500, 500});
    GameObject* dialogs = nullptr;
    auto drawn = [&] {
        std::string out;
        for (ui::Graphic* g : ui.drawList()) out += g->gameObject().name() + " ";
        return out;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* expected;
    };
    // The steps build on each other: a step moved or dropped changes the expected strings after
    // it. A parent's graphic comes before its children's, and siblings draw in their order, so the
    // re-parented A comes after C but still before Ok.
    const std::vector<Step> steps{
        {"as built", [] {}, "A B Ok "},
        {"an object added", [&] { image("C", {10, 10}, {10, 10}, panel); }, "A B C Ok "},
        {"a graphic added", [&] { panel->addComponent<ui::Image>(); }, "A B Panel C Ok "},
        {"a graphic switched off", [&] { panel->getComponent<ui::Image>()->setEnabled(false); }, "A B C Ok "},
        {"re-parented", [&] { a->transform().setParent(&panel->transform()); }, "B C A Ok "},
        {"siblings reordered", [&] { a->transform().setSiblingIndex(0); }, "B A C Ok "},
        {"deactivated", [&] { panel->setActive(false); }, "B Ok "},
        {"activated", [&] { panel->setActive(true); }, "B A C Ok "},
        // Destroys happen at the end of a frame, after that frame's layout.
        {"a graphic destroyed", [&] { scene->destroy(b); frames(1); }, "A C Ok "},
        {"an object destroyed", [&] { scene->destroy(panel); frames(1); }, "Ok "},
        {"a canvas added", [&] {
             dialogs = scene->createObject("Dialogs");
             dialogs->addComponent<ui::Canvas>()->sortOrder = 1;
             image("D", {10, 10}, {10, 10}, dialogs);
         }, "Ok D "},
        {"the canvas switched off", [&] { dialogs->getComponent<ui::Canvas>()->setEnabled(false); }, "Ok "},
    };
    for (const Step& step : steps) {
        step.change();
        frames(1);
        EXPECT_EQ(drawn(), step.expected) << step.what;
    }

    // Fields and the screen are read every frame.
    auto* rt = ok->gameObject().getComponent<ui::RectTransform>();
    rt->anchoredPosition = {600, 500};
    frames(1);
    expectRect(rectOf(&ok->gameObject()), {550, 450}, {650, 550});
    ui.setScreenSize({960, 540});
    frames(1);
    expectRect(rectOf(&ok->gameObject()), {275, 225}, {325, 275});

    // A button tints its own first graphic, or the one it is given, as they come and go.
    ok->setInteractable(false);
    frames(1);
    EXPECT_EQ(ok->graphic()->tint, ok->disabledColor);
    ui::Image* other = image("Other", {10, 10}, {10, 10});
    ok->targetGraphic = other;
    frames(1);
    EXPECT_EQ(other->tint, ok->disabledColor);
    ok->targetGraphic = Ref<ui::Graphic>();
    ui::Image* own = ok->gameObject().getComponent<ui::Image>();
    own->tint = Color::white();
    scene->destroy(own);
    frames(1);
    // Added once the first image is gone, so the button has to find its graphic anew instead of
    // holding on to the destroyed one.
    auto* second = ok->gameObject().addComponent<ui::Image>();
    frames(1);
    EXPECT_EQ(second->tint, ok->disabledColor);
}

TEST_F(Layout, ANewSceneIsLaidOutFromItsOwnCanvases) {
    image("Old", {100, 100}, {50, 50});
    frames(1);
    ASSERT_EQ(ui.drawList().size(), 1u);
    // The fixture's helpers build under the scene and canvas set in its constructor, so this tree
    // is made by hand from the returned scene.
    Scene& next = engine.loadSceneNow("next");
    GameObject* c = next.createObject("Canvas");
    c->addComponent<ui::Canvas>();
    c->addComponent<ui::RectTransform>();
    GameObject* o = next.createObject("New", c);
    o->addComponent<ui::RectTransform>();
    auto* img = o->addComponent<ui::Image>();
    frames(1);
    ASSERT_EQ(ui.drawList().size(), 1u);
    EXPECT_EQ(ui.drawList()[0], img);
}

} // namespace
} // namespace iw

/*
 * Checks how a slider turns touches and code-set values into its value, and whom it tells. The
 * fixture loads the slider from scene JSON, so the stored value, the rect references and the
 * binding are tested along with it. A listener records the notified values in changes, which the
 * tests compare with what they did.
 */
#include "UiFixture.h"
#include "engine/data/SceneLoader.h"
#include "engine/ui/Slider.h"

#include <vector>

namespace iw {
namespace {

using test::UiTest;

class SliderTest : public UiTest {
protected:
    // A music slider 400 units wide at the screen's centre, its fill bar bound to follow it.
    void SetUp() override {
        // Paths in the JSON start at the scene's root, so they name the canvas although the
        // objects are loaded as its children.
        SceneLoader::loadText(*scene, R"({"objects": [
          {"name": "Music", "components": [
             {"type": "RectTransform", "sizeDelta": [400, 40]},
             {"type": "Image", "color": [0.2, 0.2, 0.2, 1]},
             {"type": "Slider", "value": 0.6, "fillRect": "/Canvas/Music/Fill", "handleRect": "/Canvas/Music/Handle",
              "onValueChanged": [{"target": "/Canvas/Music/Fill", "call": "Image.setFillAmount"}]}],
           "children": [
             {"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                               "sizeDelta": [0, 0]}, {"type": "Image", "raycastTarget": false}]},
             {"name": "Handle", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]}, {"type": "Image"}]}]}
        ]})",
                              "slider.json", canvasObject);
        slider = scene->find("/Canvas/Music")->getComponent<ui::Slider>();
        fill = scene->find("/Canvas/Music/Fill")->getComponent<ui::Image>();
        // Added before the first frame, so a notification sent while the stored value is first
        // shown would be recorded.
        slider->onValueChanged.addListener(this, [this](const json& v) { changes.push_back(v.get<float>()); });
        frames(1);
    }
    ui::Slider* slider = nullptr;
    ui::Image* fill = nullptr;
    std::vector<float> changes;
};

TEST_F(SliderTest, AStoredValueShowsWithoutNotifying) {
    EXPECT_FLOAT_EQ(slider->value(), 0.6f);
    EXPECT_TRUE(changes.empty());
    // The slider shows its value by moving the fill's right anchor: 0.6 of the range ends the bar
    // at 0.6 of its parent's width.
    auto* fillRt = fill->getComponent<ui::RectTransform>();
    EXPECT_FLOAT_EQ(fillRt->anchorMax.x, 0.6f);
    slider->setValueWithoutNotify(0.8f);
    EXPECT_TRUE(changes.empty());
    EXPECT_FLOAT_EQ(fillRt->anchorMax.x, 0.8f);
}

TEST_F(SliderTest, DraggingSetsTheValueAndCallsTheBinding) {
    // Slider spans x 760..1160 on the reference screen.
    ui.pointerDown(0, {860, 540});
    // 860 is 100 units into the 400, so the press alone, without a move, gives 0.25.
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.25f) << "the bound operation got the slider's value";
    ui.pointerMove(0, {2000, 900}); // past the end, off the slider
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    ui.pointerMove(0, {2100, 900}); // no change, no call
    ui.pointerUp(0, {2100, 900});
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 1.0f}));
    ui.pointerMove(0, {760, 540}); // the finger is up: nothing
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
}

TEST_F(SliderTest, CodeSetValuesAreClampedAndNotifyOnChange) {
    // The cases run in order on one slider: the second sets 0.3 again and must stay silent, and -2
    // and 7 notify with the clamped 0 and 1.
    struct Case {
        float set, expect;
        bool notifies;
    } cases[] = {{0.3f, 0.3f, true}, {0.3f, 0.3f, false}, {-2.0f, 0.0f, true}, {7.0f, 1.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        changes.clear();
        slider->setValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expect);
        EXPECT_EQ(changes.size(), c.notifies ? 1u : 0u);
    }
}

TEST_F(SliderTest, WholeNumbersAndAnotherRangeSnap) {
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    // 0.43 of a range of 10 is 4.3, which snaps to 4.
    ui.pointerDown(0, {760 + 400 * 0.43f, 540});
    EXPECT_FLOAT_EQ(slider->value(), 4.0f);
    ui.pointerUp(0, {0, 0});
}

TEST_F(SliderTest, ANonInteractableSliderIgnoresFingers) {
    slider->interactable = false;
    ui.pointerDown(0, {860, 540});
    // A press here would have given 0.25, as in the dragging test.
    EXPECT_FLOAT_EQ(slider->value(), 0.6f);
    EXPECT_TRUE(changes.empty());
}

} // namespace
} // namespace iw

#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/ui/NamedEnum.h"
#include "engine/ui/PointerTarget.h"

namespace iw::ui {

class RectTransform;

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

// A value between minValue and maxValue (0..1 by default) set by dragging along the slider's
// rect. onValueChanged is called with the new value whenever it changes, from a finger or from
// code (setValue); setValueWithoutNotify is for screens that show a stored value at start.
// The fill rect's anchors and the handle's anchors follow the value.
class Slider : public Component, public PointerTarget {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Binding onValueChanged;

    float value() const { return value_; }
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);

    bool onPointerDown(const PointerEvent& e) override;
    void onPointerDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e, bool inside) override;

protected:
    void awake() override;

private:
    friend struct SliderRegistration;
    float clampValue(float v) const;
    void setFromPointer(glm::vec2 p);
    void updateVisuals();
    float value_ = 0.0f;
    bool dragging_ = false;
};

} // namespace iw::ui

namespace iw {
template <>
struct FieldTraits<ui::SliderDirection> {
    static constexpr const char* name = "direction";
    static void read(ui::SliderDirection& v, const json& j, FieldContext*);
    static json write(const ui::SliderDirection& v);
};
} // namespace iw

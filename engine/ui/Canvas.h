#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Rect.h"

#include <glm/glm.hpp>
#include <vector>

namespace iw::ui {

// The root of a screen-space UI. Designers lay it out at `referenceResolution`; at run time
// one canvas unit becomes `scaleFactor` pixels, blending the width and height ratios
// logarithmically by `matchWidthOrHeight` (0 follows the width, 1 the height), so a HUD made
// for 16:9 keeps its proportions on 19.5:9 and 4:3 screens. With `respectSafeArea` the canvas
// rect is the screen's safe area (no buttons under a notch or rounded corner). Canvases draw
// and take touches in `sortOrder`, higher on top; equal orders keep the order they appeared.
// With `scaleWithSmallerSide` the unit follows the smaller of the two ratios (everything made
// for the reference fits on any aspect) but never drops below a third of a point, so 30-unit
// text stays readable on small, dense phones. With `avoidAdverts` the canvas keeps out of the
// strip the UI system reserves for an advert banner.
class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1920.0f, 1080.0f};
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;
    bool respectSafeArea = true;
    bool scaleWithSmallerSide = false;
    bool avoidAdverts = true;
    static constexpr float kMinUnitPoints = 1.0f / 3.0f;

    float scaleFactorFor(glm::vec2 screenSize, float pixelsPerPoint = 1.0f) const;
    // Of the last layout.
    float scaleFactor() const { return scale_; }
    const Rect& rect() const { return rect_; }
    void setLayout(const Rect& r, float scale) {
        rect_ = r;
        scale_ = scale;
    }

    // Enabled canvases on active objects, in the order they were enabled.
    static const std::vector<Canvas*>& live();
    // Live canvases that are not inside another canvas, sorted by sortOrder (stable).
    static std::vector<Canvas*> drawOrder();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Rect rect_;
    float scale_ = 1.0f;
};

} // namespace iw::ui

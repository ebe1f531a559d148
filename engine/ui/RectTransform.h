#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Rect.h"

#include <glm/glm.hpp>

namespace iw::ui {

class Canvas;

// Where a UI object sits inside its parent's rect, in canvas units (reference pixels):
// anchors are fractions of the parent (0,0 bottom-left, 1,1 top-right); the rect is the
// anchor box grown by sizeDelta, placed so that its pivot lands anchoredPosition away from the
// anchors' pivot point. The object's transform scale (x, y) scales it and its children about
// the pivot, so a pressed-button tween shrinks what is drawn and what is touched alike.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};
    // A backdrop: the edges of its drawn rect that meet the canvas's edge go on to the screen's
    // edge, so a dimmer also covers the notch strips and the advert strip the canvas keeps out of.
    bool bleed = false;

    // Results of the last layout, in screen pixels; empty before the first one.
    const Rect& rect() const { return rect_; }
    // The same before this object's and its parents' scale is applied.
    const Rect& layoutRect() const { return layoutRect_; }
    // Screen pixels per canvas unit, scale of the transforms included.
    glm::vec2 pixelScale() const { return pixelScale_; }
    bool laidOut() const { return laidOutFrame_ >= 0; }
    // Frame of the last layout that reached this object (stale while it or its canvas is hidden).
    int64_t layoutFrame() const { return laidOutFrame_; }

    // The rect this transform takes inside `parent` (pixels), `unit` pixels per canvas unit.
    Rect computeRect(const Rect& parent, float unit) const;

    void setLayout(const Rect& layout, const Rect& screen, glm::vec2 pixelScale, int64_t frame) {
        layoutRect_ = layout;
        rect_ = screen;
        pixelScale_ = pixelScale;
        laidOutFrame_ = frame;
    }

    // Sets the anchors to one point, keeping sizeDelta as the size.
    void setAnchors(glm::vec2 min, glm::vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }

private:
    Rect rect_, layoutRect_;
    glm::vec2 pixelScale_{1.0f};
    int64_t laidOutFrame_ = -1;
};

} // namespace iw::ui

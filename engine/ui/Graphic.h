#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/ui/Rect.h"

namespace iw::ui {

class UiMesh;

// Something drawn on a canvas (an image, a text). Drawn in hierarchy order, parents first, so
// later siblings and children cover earlier ones; the top-most raycast target under a finger
// takes the touch. A fully transparent graphic still takes touches (invisible touch areas).
class Graphic : public Component {
public:
    Color color = Color::white();
    float opacity = 1.0f; // multiplies the colour's alpha (fades)
    bool raycastTarget = true;

    // Multiplied in by a button's state colour; not scene data.
    Color tint = Color::white();
    Color drawColor() const;

    // Of the last layout, in screen pixels.
    const Rect& rect() const { return rect_; }
    glm::vec2 pixelScale() const { return pixelScale_; }
    void setLayout(const Rect& r, glm::vec2 pixelScale) {
        rect_ = r;
        pixelScale_ = pixelScale;
    }

    virtual void buildMesh(UiMesh& mesh) const = 0;

private:
    Rect rect_;
    glm::vec2 pixelScale_{1.0f};
};

} // namespace iw::ui

#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace iw::game {

// Gives a UI element its own place on screens of another shape than the one the scene was laid
// out for (16:9 phones): on a canvas narrower than `narrowBelow` (width over height in canvas
// units: 4:3 tablets) or wider than `wideFrom` (20:9 and 21:9 phones with a banner) it takes
// that case's anchor, position, size and scale. A case whose scale is 0 keeps the scene's
// layout; an anchor below 0 keeps the scene's anchors.
class AspectLayout : public Component {
public:
    float narrowBelow = 1.7f;
    float wideFrom = 2.3f;
    glm::vec2 narrowAnchor{-1.0f};
    glm::vec2 narrowPosition{0.0f};
    glm::vec2 narrowSize{0.0f};
    float narrowScale = 0.0f;
    glm::vec2 wideAnchor{-1.0f};
    glm::vec2 widePosition{0.0f};
    glm::vec2 wideSize{0.0f};
    float wideScale = 0.0f;

    enum class Shape { Narrow, Standard, Wide };
    Shape shapeFor(float canvasAspect) const;
    void applyNow();

protected:
    void awake() override;
    void onEnable() override { applyNow(); }
    void lateUpdate() override { applyNow(); }

private:
    struct Rect {
        glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0.0f}, size{0.0f};
        glm::vec3 scale{1.0f};
    } scene_;
    bool captured_ = false;
    int applied_ = -1;
};

} // namespace iw::game

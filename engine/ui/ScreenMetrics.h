#pragma once
#include <glm/glm.hpp>

namespace iw::ui {

// Physical size on a screen of unknown density, as mobile platforms count it in points
// (density-independent pixels). Landscape screens narrower than 1.6:1 are taken for tablets
// (768 points tall, as a 9.7-inch tablet), wider ones for phones (360 points tall). A platform
// that knows its density passes it to UiSystem instead.
struct ScreenMetrics {
    static constexpr float kPhonePointsShortSide = 360.0f;
    static constexpr float kTabletPointsShortSide = 768.0f;
    static constexpr float kTabletMaxAspect = 1.6f;
    // The smallest text size (em) a player can read at arm's length.
    static constexpr float kReadablePoints = 10.0f;

    static bool isTablet(glm::vec2 screen);
    static float pixelsPerPoint(glm::vec2 screen);
    // The standard banner of advert networks for this screen: 320x50 points on phones, 728x90
    // on tablets (never wider than the screen), in pixels.
    static glm::vec2 bannerPixels(glm::vec2 screen, float pixelsPerPoint);
};

} // namespace iw::ui

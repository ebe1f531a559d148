/*
 * Estimates a screen's density and banner size from its pixel dimensions alone, using the aspect
 * ratio to tell tablets from phones.
 */
#include "engine/ui/ScreenMetrics.h"

#include <algorithm>

namespace iw::ui {

bool ScreenMetrics::isTablet(glm::vec2 s) {
    float lo = std::min(s.x, s.y), hi = std::max(s.x, s.y);
    return lo > 0 && hi / lo < kTabletMaxAspect;
}

// 2048x1536 (1.33:1) gives 1536 / 768 = 2; 1920x1080 (1.78:1) gives 1080 / 360 = 3.
float ScreenMetrics::pixelsPerPoint(glm::vec2 s) {
    float lo = std::min(s.x, s.y);
    if (lo <= 0) return 1.0f;
    // No handheld screen has fewer pixels than points.
    return std::max(1.0f, lo / (isTablet(s) ? kTabletPointsShortSide : kPhonePointsShortSide));
}

glm::vec2 ScreenMetrics::bannerPixels(glm::vec2 s, float ppp) {
    bool tablet = s.x / std::max(ppp, 1e-3f) >= 728.0f + 16.0f && isTablet(s);
    glm::vec2 points = tablet ? glm::vec2(728, 90) : glm::vec2(320, 50);
    glm::vec2 px = glm::round(points * ppp);
    // Shrinks both sides by one factor, so the banner keeps its shape.
    if (px.x > s.x) px *= s.x / px.x;
    return px;
}

} // namespace iw::ui

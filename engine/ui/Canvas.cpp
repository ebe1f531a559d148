/*
 * Computes how many pixels one canvas unit covers and keeps the list of enabled canvases.
 * onEnable() and onDisable() maintain that list; live() exposes it directly, while drawOrder()
 * builds a sorted copy without the nested ones. The list holds plain pointers and owns nothing, so
 * a canvas must leave it before it is destroyed.
 */
#include "engine/ui/Canvas.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace iw::ui {
namespace {
std::vector<Canvas*>& liveList() {
    static std::vector<Canvas*> l;
    return l;
}
} // namespace

static const auto reg = registerComponent<Canvas>("Canvas", [](TypeBuilder<Canvas>& t) {
    t.field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortOrder", &Canvas::sortOrder)
        .field("respectSafeArea", &Canvas::respectSafeArea)
        .field("scaleWithSmallerSide", &Canvas::scaleWithSmallerSide)
        .field("avoidAdverts", &Canvas::avoidAdverts);
});

float Canvas::scaleFactorFor(glm::vec2 screen, float pixelsPerPoint) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    if (scaleWithSmallerSide) {
        float fit = std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
        // A 960x540 screen with the default reference gives a fit of 0.5; at 3 pixels per point
        // the floor is 1, so 1 wins.
        return std::max(fit, pixelsPerPoint * kMinUnitPoints);
    }
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float w = std::log2(screen.x / referenceResolution.x);
    float h = std::log2(screen.y / referenceResolution.y);
    // In log space opposite ratios cancel: width doubled (1) and height halved (-1) at match 0.5
    // give exp2(0) = 1, where a plain average gives 1.25.
    return std::exp2(w + (h - w) * match);
}

const std::vector<Canvas*>& Canvas::live() { return liveList(); }

std::vector<Canvas*> Canvas::drawOrder() {
    std::vector<Canvas*> out;
    for (Canvas* c : liveList()) {
        // A canvas inside another one is laid out and drawn as part of it.
        bool nested = false;
        // A disabled outer canvas does not count, so the inner one then becomes a root itself.
        for (Transform* t = c->transform().parent(); t && !nested; t = t->parent())
            if (auto* outer = t->gameObject().getComponent<Canvas>(); outer && outer->isActiveAndEnabled()) nested = true;
        if (!nested) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

void Canvas::onEnable() {
    auto& l = liveList();
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Canvas::onDisable() { std::erase(liveList(), this); }

} // namespace iw::ui

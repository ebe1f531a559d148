/*
 * Finds the canvas above an object and runs the layout chain from it downwards, so a rect is known
 * before the UI system has set it. Call rectOf() only after of() has returned true, since it
 * dereferences the canvas found there.
 */
#include "game/ui/UiPlacement.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

#include <vector>

namespace iw::game {

bool UiPlacement::of(const GameObject& o, UiPlacement& out) {
    ui::UiSystem* uis = ui::UiSystem::instance();
    if (!uis) return false;
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<ui::Canvas>()) {
            out.canvas = c;
            break;
        }
    if (!out.canvas) return false;
    out.pixels = uis->rootRectFor(*out.canvas);
    out.unit = out.canvas->scaleFactorFor(uis->screenSize(), uis->pixelsPerPoint());
    if (out.unit <= 0.0f || out.pixels.width() <= 0.0f || out.pixels.height() <= 0.0f) return false;
    // A root of 2400 x 1080 pixels at unit 1.5 gives an area of 1600 x 720.
    out.area = ui::Rect{{0.0f, 0.0f}, out.pixels.size() / out.unit};
    return true;
}

ui::Rect UiPlacement::rectOf(const GameObject& o) const {
    std::vector<const ui::RectTransform*> chain;
    for (const Transform* t = &o.transform(); t && &t->gameObject() != &canvas->gameObject(); t = t->parent())
        if (auto* rt = t->gameObject().getComponent<ui::RectTransform>()) chain.push_back(rt);
    ui::Rect r = area;
    // Outermost first, because each rect is computed inside its parent's.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = (*it)->computeRect(r, 1.0f);
    return r;
}

} // namespace iw::game

/*
 * Spawns a batch of coins under this object and tweens them to a target. AddCurrency() creates the
 * coins at once and records them in currencyPool; flyCoins() waits one real-time second, then
 * walks that pool and starts one tween per frame.
 */
#include "game/menus/CurrencyTweener.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/TweenSystem.h"

#include <cmath>

namespace iw::game {

static const auto reg = registerComponent<CurrencyTweener>("CurrencyTweener", [](TypeBuilder<CurrencyTweener>& t) {
    t.field("targetTransform", &CurrencyTweener::targetTransform)
        .field("currencyTemplate", &CurrencyTweener::currencyTemplate)
        .field("currencyAmount", &CurrencyTweener::currencyAmount)
        .field("currencyPool", &CurrencyTweener::currencyPool)
        .op("AddCurrency", &CurrencyTweener::AddCurrency);
});

namespace {
// A canvas position on the whole screen pixels of the coin's canvas, so coins land sharp.
glm::vec2 snapToPixels(glm::vec2 p, const ui::RectTransform& coin) {
    // With a scale of 1.5, a coordinate of 10.5 becomes 15.75 pixels, rounds to 16 and comes back
    // as about 10.67. A scale of zero or less can't be divided by, so whole canvas units are used
    // instead.
    glm::vec2 s = coin.pixelScale();
    if (s.x <= 0 || s.y <= 0) return glm::round(p);
    return glm::round(p * s) / s;
}
} // namespace

void CurrencyTweener::onEnable() { currencyPool.clear(); }

void CurrencyTweener::AddCurrency() {
    if (!currencyTemplate || !targetTransform) return;
    Scene& scene = gameObject().scene();
    for (int32_t i = 0; i < currencyAmount; ++i) {
        GameObject* coin = scene.instantiate(*currencyTemplate, &gameObject());
        coin->setActive(true);
        currencyPool.emplace_back(coin);
    }
    glm::vec2 target = targetTransform->anchoredPosition;
    log::info("({:.1f}, {:.1f})", target.x, target.y);
    startCoroutine(flyCoins());
}

Routine CurrencyTweener::flyCoins() {
    co_await WaitForSecondsRealtime(1.0);
    // The pool is indexed and its size read again on each pass, because AddCurrency() or
    // onEnable() may change it while the routine is suspended, which would invalidate an iterator.
    for (size_t i = 0; i < currencyPool.size(); ++i) {
        GameObject* coin = currencyPool[i].get();
        if (!coin || !targetTransform) continue;
        const float seconds = Random::range(0.25f, 0.5f);
        if (auto* rect = coin->getComponent<ui::RectTransform>()) {
            glm::vec2 end = snapToPixels(targetTransform->anchoredPosition, *rect);
            // The tween's callbacks run after this scope has ended, so they hold their own
            // reference and check it on each use.
            Ref<ui::RectTransform> r(rect);
            tween::to<glm::vec2>([r] { return r ? r->anchoredPosition : glm::vec2(0); },
                                 [r](const glm::vec2& v) { if (r) r->anchoredPosition = v; }, end, seconds, coin);
        } else {
            glm::vec2 end = glm::round(targetTransform->anchoredPosition);
            tween::move(coin->transform(), glm::vec3(end, 0.0f), seconds);
        }
        co_await NextFrame();
    }
}

} // namespace iw::game

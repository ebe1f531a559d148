/*
 * Starts up to three independent effects on a UI element when it is enabled: slide, scale and
 * fade. Each writes its start value immediately and then tweens towards its end value, so the
 * element already shows the start state during a delay. Slide, scale and shake share the
 * RectTransform as their tween target, while each fade is tied to its own graphic. The end of the
 * scale tween leads into Shake.
 */
#include "game/cutscenes/TweenManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace iw::game {

static const auto reg = registerComponent<TweenManager>("TweenManager", [](TypeBuilder<TweenManager>& t) {
    t.field("isScale", &TweenManager::isScale)
        .field("isScaleLoop", &TweenManager::isScaleLoop)
        .field("startScale", &TweenManager::startScale)
        .field("endScale", &TweenManager::endScale)
        .field("delayDuration", &TweenManager::delayDuration)
        .field("scaleLoopType", &TweenManager::scaleLoopType)
        .field("isPosition", &TweenManager::isPosition)
        .field("isLoopable", &TweenManager::isLoopable)
        .field("positionDelay", &TweenManager::positionDelay)
        .field("isX", &TweenManager::isX)
        .field("startX", &TweenManager::startX)
        .field("endX", &TweenManager::endX)
        .field("isY", &TweenManager::isY)
        .field("startY", &TweenManager::startY)
        .field("endY", &TweenManager::endY)
        .field("isShake", &TweenManager::isShake)
        .field("strength", &TweenManager::strength)
        .field("shakeDuration", &TweenManager::shakeDuration)
        .field("isFade", &TweenManager::isFade)
        .field("isChild", &TweenManager::isChild)
        .field("isLoop", &TweenManager::isLoop)
        .field("fadeLoopType", &TweenManager::fadeLoopType)
        .field("startFadeVal", &TweenManager::startFadeVal)
        .field("endFadeVal", &TweenManager::endFadeVal)
        .field("duration", &TweenManager::duration)
        .field("ease", &TweenManager::ease)
        .field("rect", &TweenManager::rect)
        .op("Shake", &TweenManager::Shake);
});

namespace {
// The opacity of a graphic is its colour's alpha.
ValueTween<float>& fadeGraphic(ui::Graphic& g, float from, float to, float seconds) {
    // Set before the tween is made, so the getter below reports `from` as the current alpha.
    g.color.a = from;
    // The lambdas hold a Ref instead of a raw pointer and test it on each call; an empty one reads
    // as a default colour and ignores writes.
    Ref<ui::Graphic> r(&g);
    auto& t = tween::fade([r] { return r ? r->color : Color(); }, [r](const Color& c) { if (r) r->color = c; }, to,
                          seconds, &g);
    t.setRealTime();
    return t;
}
} // namespace

void TweenManager::onEnable() {
    // Looked up afresh on every enable, replacing any value loaded for the field. Without a
    // RectTransform nothing runs, not even the fades.
    rect.reset(getComponent<ui::RectTransform>());
    if (!rect) return;
    ui::RectTransform* rt = rect.get();
    // Clears tweens still aimed at this element from an earlier enable, which would otherwise
    // compete with the new ones for the same position and scale.
    tween::kill(rt);
    Ref<ui::RectTransform> r = rect;

    if (isPosition) {
        glm::vec2 at = rt->anchoredPosition;
        rt->anchoredPosition = {isX ? startX : at.x, isY ? startY : at.y};
        at = rt->anchoredPosition;
        // An axis with its flag off ends where it stands. With isY alone on, startY -200, endY 0
        // and x at 35, the slide goes from (35, -200) to (35, 0).
        glm::vec2 end{isX ? endX : at.x, isY ? endY : at.y};
        tween::to<glm::vec2>([r] { return r ? r->anchoredPosition : glm::vec2(0); },
                             [r](const glm::vec2& v) { if (r) r->anchoredPosition = v; }, end, duration, rt)
            .setEase(ease)
            .setRealTime()
            .setLoops(isLoopable ? Tween::kForever : 1, LoopType::Restart)
            .setDelay(positionDelay);
    }

    if (isScale) {
        Transform& tr = transform();
        tr.setLocalScale(glm::vec3(startScale));
        // startScale and endScale are single numbers applied to x, y and z alike. `ease` is not
        // passed on here; it shapes the slide and the child fades.
        tween::to<glm::vec3>([&tr] { return tr.localScale(); }, [&tr](const glm::vec3& v) { tr.setLocalScale(v); },
                             glm::vec3(endScale), duration, rt)
            .setRealTime()
            .onComplete([this] { Shake(); })
            .setDelay(delayDuration)
            .setLoops(isScaleLoop ? Tween::kForever : 1, scaleLoopType);
    }

    if (isFade) {
        // The object's own image gets a plain fade, with neither `ease` nor looping set.
        if (auto* image = getComponent<ui::Image>()) fadeGraphic(*image, startFadeVal, endFadeVal, duration);
        if (isChild) {
            for (ui::Image* image : gameObject().getComponentsInChildren<ui::Image>())
                fadeGraphic(*image, startFadeVal, endFadeVal, duration)
                    .setEase(ease)
                    .setLoops(isLoop ? Tween::kForever : 1, fadeLoopType);
            // Texts take the ease but no loop setting, so isLoop and fadeLoopType act on the child
            // images alone.
            for (ui::Text* text : gameObject().getComponentsInChildren<ui::Text>())
                fadeGraphic(*text, startFadeVal, endFadeVal, duration).setEase(ease);
        }
    }
}

void TweenManager::Shake() {
    // isShake is tested here, so the scale tween can attach its callback unconditionally and a
    // call through the registered "Shake" op obeys the same flag.
    if (!isShake || !rect) return;
    Ref<ui::RectTransform> r = rect;
    ShakeSettings s;
    s.vibrato = 10;
    s.randomness = 90;
    s.snapping = false;
    // Moves anchoredPosition, the same value the slide writes, with equal strength on both axes.
    TweenSystem::current()
        .shake<glm::vec2>([r] { return r ? r->anchoredPosition : glm::vec2(0); },
                          [r](const glm::vec2& v) { if (r) r->anchoredPosition = v; }, shakeDuration,
                          glm::vec2(strength), s, rect.get())
        .setRealTime();
}

} // namespace iw::game

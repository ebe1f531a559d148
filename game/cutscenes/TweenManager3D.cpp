/*
 * On each enable, puts the object at its start position and start scale and launches a separate
 * tween for each effect that is switched on. Both run for `duration` seconds, so they end
 * together.
 */
#include "game/cutscenes/TweenManager3D.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/TweenSystem.h"

namespace iw::game {

static const auto reg = registerComponent<TweenManager3D>("TweenManager3D", [](TypeBuilder<TweenManager3D>& t) {
    t.field("isScale", &TweenManager3D::isScale)
        .field("startScale", &TweenManager3D::startScale)
        .field("isPosition", &TweenManager3D::isPosition)
        .field("isX", &TweenManager3D::isX)
        .field("startX", &TweenManager3D::startX)
        .field("endX", &TweenManager3D::endX)
        .field("isY", &TweenManager3D::isY)
        .field("startY", &TweenManager3D::startY)
        .field("endY", &TweenManager3D::endY)
        .field("isZ", &TweenManager3D::isZ)
        .field("startZ", &TweenManager3D::startZ)
        .field("endZ", &TweenManager3D::endZ)
        .field("duration", &TweenManager3D::duration)
        .field("ease", &TweenManager3D::ease)
        .field("rect", &TweenManager3D::rect);
});

void TweenManager3D::onEnable() {
    // Points the field at the component's own object, whatever was loaded into it.
    rect.reset(&gameObject());
    Transform& t = transform();
    if (isPosition) {
        glm::vec3 at = t.localPosition();
        t.setLocalPosition({isX ? startX : at.x, isY ? startY : at.y, isZ ? startZ : at.z});
        at = t.localPosition();
        // Flags choose axes one by one: with y and z on, startY 10 and the other limits 0, an
        // object at (5, 3, 2) goes from (5, 10, 0) to (5, 0, 0).
        glm::vec3 end{isX ? endX : at.x, isY ? endY : at.y, isZ ? endZ : at.z};
        tween::moveLocal(t, end, duration).setEase(ease);
    }
    if (isScale) {
        t.setLocalScale(glm::vec3(startScale));
        // The target is fixed at 1 and takes no ease; `ease` applies to the move alone.
        tween::scale(t, 1.0f, duration);
    }
}

} // namespace iw::game

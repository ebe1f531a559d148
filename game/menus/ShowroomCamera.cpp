/*
 * Places the camera so that the subject fills a chosen UI rect. frame() measures the stage in
 * pixels, turns it into screen fractions and passes it to framed(), a pure calculation that
 * returns the new position. The result comes from the subject and the camera's axes, not from the
 * camera's previous position, so repeating it causes no drift.
 */
#include "game/menus/ShowroomCamera.h"
#include "game/ui/UiPlacement.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace iw::game {

static const auto reg = registerComponent<ShowroomCamera>("ShowroomCamera", [](TypeBuilder<ShowroomCamera>& t) {
    t.field("stage", &ShowroomCamera::stage)
        .field("subject", &ShowroomCamera::subject)
        .field("focusOffset", &ShowroomCamera::focusOffset)
        .field("subjectSize", &ShowroomCamera::subjectSize)
        .field("fill", &ShowroomCamera::fill);
});

glm::vec3 ShowroomCamera::framed(const glm::vec3& focus, const glm::vec3& forward, const glm::vec3& right, const glm::vec3& up,
                                 glm::vec2 subjectSize, float fill, glm::vec2 stageCentre, glm::vec2 stageSize,
                                 float fieldOfView, float aspect) {
    const float tanV = std::tan(glm::radians(fieldOfView) * 0.5f), tanH = tanV * aspect;
    // The lower limits keep a collapsed stage or a zero fill from causing a division by zero
    // below.
    const glm::vec2 share = glm::max(stageSize * std::clamp(fill, 0.05f, 1.0f), glm::vec2(0.01f));
    // Far enough back for the box to fit the stage both ways.
    const float distance = std::max(subjectSize.y / (2.0f * tanV * share.y), subjectSize.x / (2.0f * tanH * share.x));
    // Then slid sideways and up so the focus lands on the stage's centre instead of the screen's.
    const float x = (stageCentre.x * 2.0f - 1.0f) * distance * tanH;
    const float y = (stageCentre.y * 2.0f - 1.0f) * distance * tanV;
    // With a 90 degree field of view and aspect 2, tanV is 1 and tanH is 2. A 10 by 6.5 box on a
    // stage half the screen each way, at fill 1, needs max(6.5, 5) = 6.5 of distance. A stage
    // centre at x 0.75 then moves the camera 6.5 to its left, which puts the focus three quarters
    // across the screen.
    return focus - forward * distance - right * x - up * y;
}

void ShowroomCamera::frame() {
    auto* cam = gameObject().getComponent<Camera>();
    ui::UiSystem* uis = ui::UiSystem::instance();
    GameObject* st = stage.get();
    GameObject* subj = subject.get();
    UiPlacement where;
    if (!cam || !uis || !st || !subj || !UiPlacement::of(*st, where)) return;
    const glm::vec2 screen = uis->screenSize();
    // A screen without area would mean dividing by zero in the fractions below.
    if (screen.x <= 0.0f || screen.y <= 0.0f) return;
    const ui::Rect r = where.toPixels(where.rectOf(*st));
    Transform& t = transform();
    t.setPosition(framed(subj->transform().position() + focusOffset, t.forward(), t.right(), t.up(), subjectSize, fill,
                         r.center() / screen, r.size() / screen, cam->fieldOfView, screen.x / screen.y));
}

} // namespace iw::game

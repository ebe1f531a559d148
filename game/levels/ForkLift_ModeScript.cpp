/*
 * Switches a fork-lift between its driving controls and its fork controls, and moves the fork
 * while a button is held. The press and release methods only set flags; update reads them each
 * frame and is the one place where the fork moves. Both halves use the Animator on the same object
 * and do without it when it is missing.
 */
#include "game/levels/ForkLift_ModeScript.h"

#include "engine/anim/Animator.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {
namespace {
using F = ForkLift_ModeScript;
} // namespace

static const auto reg = registerComponent<F>("ForkLift_ModeScript", [](TypeBuilder<F>& t) {
    t.field("Forklift", &F::Forklift)
        .field("mainControls", &F::mainControls)
        .field("forkControls", &F::forkControls)
        .field("FL_Up_press", &F::FL_Up_press)
        .field("FL_Down_press", &F::FL_Down_press)
        .field("FL_Mode_Check", &F::FL_Mode_Check);
    t.op("FL_Mode", &F::FL_Mode)
        .op("FL_Up_1", &F::FL_Up_1)
        .op("FL_Up_2", &F::FL_Up_2)
        .op("FL_Down_1", &F::FL_Down_1)
        .op("FL_Down_2", &F::FL_Down_2);
});

void ForkLift_ModeScript::FL_Mode() {
    if (Animator* a = getComponent<Animator>()) a->setBool("PlayAnim", false);
    FL_Mode_Check = !FL_Mode_Check;
    setActive(mainControls, !FL_Mode_Check);
    setActive(forkControls, FL_Mode_Check);
}

void ForkLift_ModeScript::update() {
    GameObject* fork = Forklift.get();
    if (!fork) return;
    Transform& t = fork->transform();
    const float before = t.localPosition().y;
    // The step is per frame, not scaled by frame time. The height is tested before the step, so
    // the last one may pass the limit: 2.815 becomes 2.825.
    if (FL_Up_press && t.localPosition().y < kTop) t.setLocalPosition(t.localPosition() + glm::vec3(0, kStep, 0));
    if (FL_Down_press && t.localPosition().y > kBottom) t.setLocalPosition(t.localPosition() - glm::vec3(0, kStep, 0));
    // The lever and the chains work only while the fork moves, not against its stops.
    const float moved = t.localPosition().y - before;
    if (Animator* a = getComponent<Animator>()) a->setInt("Lift", moved > 0.0f ? 1 : moved < 0.0f ? -1 : 0);
}

} // namespace iw::game

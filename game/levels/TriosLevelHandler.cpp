#include "game/levels/TriosLevelHandler.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "kits/paths/PathFollower.h"

namespace iw::game {
namespace {
using H = TriosLevelHandler;

// Gives null both for an empty reference and for too few children, so callers need just one check.
GameObject* childOf(const Ref<GameObject>& ref, size_t index) {
    GameObject* o = ref.get();
    if (!o || o->transform().childCount() <= index) return nullptr;
    return &o->transform().getChild(index).gameObject();
}

// A player on the object itself wins over one on its children; with neither, nothing plays.
void playClip(GameObject* o, const char* clip) {
    if (!o) return;
    ClipPlayer* p = o->getComponent<ClipPlayer>();
    if (!p) p = o->getComponentInChildren<ClipPlayer>();
    if (p) p->play(clip);
}
} // namespace

static const auto reg = registerComponent<TriosLevelHandler>("TriosLevelHandler", [](TypeBuilder<H>& t) {
    t.field("cutSceneCam", &H::cutSceneCam)
        .field("dummyCriminals", &H::dummyCriminals)
        .field("dummyCivilians", &H::dummyCivilians)
        .field("pickingPosition1", &H::pickingPosition1)
        .field("realCivilian", &H::realCivilian)
        .field("realCriminals", &H::realCriminals)
        .field("pickingPosition2", &H::pickingPosition2)
        .field("realCivilian2", &H::realCivilian2)
        .field("delayTime", &H::delayTime)
        .field("fadeAmount", &H::fadeAmount)
        .field("fadeDelay", &H::fadeDelay)
        .field("blackImage", &H::blackImage)
        .field("temp", &H::temp);
    t.op("ShowCriminals", &H::ShowCriminals).op("ShowPickingPosition", &H::ShowPickingPosition);
});

void TriosLevelHandler::onEnable() { startCoroutine(scene()); }

Routine TriosLevelHandler::scene() {
    setActive(realCriminals, false);
    setActive(dummyCriminals, true);
    setActive(cutSceneCam, true);
    // The 2.5 s taken off are the 1.0 and 1.5 s waits below, so the whole scene lasts delayTime,
    // which must be at least 2.5. With 8, the shot comes at 5.5 s, the run at 6.5 s and the swap
    // at 8 s.
    co_await WaitForSeconds(delayTime - 2.5f);

    playClip(childOf(dummyCivilians, 0), "GotShot");
    co_await WaitForSeconds(1.0);

    for (size_t i = 0; i < 2; ++i) {
        GameObject* runner = childOf(dummyCriminals, i);
        // A missing runner is passed over, so the other one still runs.
        if (!runner) continue;
        if (auto* path = runner->getComponent<PathFollower>()) path->startMove();
        playClip(runner, "run");
    }
    co_await WaitForSeconds(1.5);

    setActive(cutSceneCam, false);
    setActive(dummyCriminals, false);
    setActive(dummyCivilians, false);
    setActive(pickingPosition1, true);
    setActive(realCivilian, true);
    ShowLevelObjective.raise();
}

// The fade is started, not awaited, so the second officer and the attackers are switched on
// without waiting for the screen to turn black.
void TriosLevelHandler::ShowCriminals() {
    startCoroutine(fade());
    setActive(realCivilian2, true);
    setActive(realCriminals, true);
}

void TriosLevelHandler::ShowPickingPosition() { setActive(pickingPosition2, true); }

// Black covers the screen while the pick-up point moves, so the player never sees it jump.
Routine TriosLevelHandler::fade() {
    ui::Image* image = blackImage.get();
    // Without an image the routine ends here, and the pick-up events further down are not raised
    // either.
    if (!image) co_return;
    // A step of zero would never finish the fade: treat it as a cut.
    const float step = fadeAmount > 0.0f ? fadeAmount : 1.0f;
    image->gameObject().setActive(true);
    // Only the alpha is reset; the colour of the fade is whatever temp holds.
    temp.a = 0.0f;
    image->color = temp;
    co_await WaitForSeconds(0.5);

    // With a step of 0.25 the alpha goes 0.25, 0.5, 0.75, 1 and the loop ends after four passes;
    // the cut's step of 1 needs one.
    while (temp.a <= 0.9f) {
        // The image is fetched again after each wait, since it may have been destroyed in the
        // meantime.
        if (!(image = blackImage.get())) co_return;
        temp = image->color;
        temp.a += step;
        image->color = temp;
        co_await WaitForSeconds(fadeDelay);
    }
    // The old point's exit goes out before the new point is announced, and both come before the
    // one-second hold on black.
    OnExitPickingPosition.raise();
    if (pickingPosition2) SetPickUpPosition.raise(pickingPosition2);
    co_await WaitForSeconds(1.0);

    while (!(temp.a < 0.01f)) {
        if (!(image = blackImage.get())) co_return;
        temp = image->color;
        temp.a -= step;
        image->color = temp;
        co_await WaitForSeconds(fadeDelay);
    }
    if ((image = blackImage.get())) image->gameObject().setActive(false);
}

} // namespace iw::game

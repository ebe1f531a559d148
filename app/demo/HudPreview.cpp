/*
 * Activates a list of objects in awake(), then fires one binding in start() and, unless cancelled,
 * a second after a delay.
 */
#include "app/demo/HudPreview.h"

#include "engine/core/TypeRegistry.h"

namespace iw::demo {

static const auto reg = registerComponent<HudPreview>("HudPreview", [](TypeBuilder<HudPreview>& t) {
    t.field("activate", &HudPreview::activate)
        .field("onStart", &HudPreview::onStart)
        .field("delay", &HudPreview::delay)
        .field("onDelayed", &HudPreview::onDelayed);
    t.op("RunDelayed", &HudPreview::RunDelayed).op("CancelDelayed", &HudPreview::CancelDelayed);
});

void HudPreview::awake() {
    for (Ref<GameObject>& r : activate)
        if (GameObject* o = r.get()) o->setActive(true);
}

void HudPreview::start() {
    onStart.invoke();
    // The flag covers a cancel that came before this point, when there was no pending call for
    // cancelInvoke() to remove.
    if (!onDelayed.empty() && !cancelled_) invoke("RunDelayed", delay);
}

void HudPreview::RunDelayed() { onDelayed.invoke(); }

void HudPreview::CancelDelayed() {
    cancelled_ = true;
    cancelInvoke("RunDelayed");
}

} // namespace iw::demo

/*
 * Copies each count raised by any DemoCounter into a text field and switches a lamp by threshold.
 */
#include "app/demo/DemoDisplay.h"
#include "app/demo/DemoCounter.h"
#include "engine/core/TypeRegistry.h"

namespace iw::demo {

static const auto reg = registerComponent<DemoDisplay>("DemoDisplay", [](TypeBuilder<DemoDisplay>& t) {
    t.field("text", &DemoDisplay::text).field("lampAt", &DemoDisplay::lampAt).field("lamp", &DemoDisplay::lamp);
});

void DemoDisplay::onEnable() { DemoCounter::Counted.subscribe(this, &DemoDisplay::OnCounted); }
void DemoDisplay::onDisable() { DemoCounter::Counted.unsubscribe(this, &DemoDisplay::OnCounted); }

void DemoDisplay::OnCounted(int count) {
    text = std::to_string(count);
    // With lampAt at 3, a count of 2 keeps the lamp off, 3 lights it, and a reset darkens it
    // again.
    if (GameObject* l = lamp.get()) l->setActive(count >= lampAt);
}

} // namespace iw::demo

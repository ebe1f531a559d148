/*
 * Switches a referenced object on or off through two operations registered for bindings.
 */
#include "app/demo/DemoActivator.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::demo {

static const auto reg = registerComponent<DemoActivator>("DemoActivator", [](TypeBuilder<DemoActivator>& t) {
    t.field("target", &DemoActivator::target).field("activations", &DemoActivator::activations);
    t.op("Activate", &DemoActivator::Activate).op("Deactivate", &DemoActivator::Deactivate);
});

void DemoActivator::Activate() {
    // Counted before the target is looked up, so a call with no target still counts; Deactivate()
    // leaves the count alone.
    ++activations;
    if (GameObject* o = target.get()) o->setActive(true);
}

void DemoActivator::Deactivate() {
    if (GameObject* o = target.get()) o->setActive(false);
}

} // namespace iw::demo

/*
 * Turns physics callbacks into counters and log lines, with the counters registered as fields so
 * they can be read by name.
 */
#include "app/demo/DemoTriggerZone.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace iw::demo {

static const auto reg = registerComponent<DemoTriggerZone>("DemoTriggerZone", [](TypeBuilder<DemoTriggerZone>& t) {
    t.field("enters", &DemoTriggerZone::enters)
        .field("exits", &DemoTriggerZone::exits)
        .field("landings", &DemoTriggerZone::landings)
        .field("lastVisitor", &DemoTriggerZone::lastVisitor);
});

void DemoTriggerZone::onTriggerEnter(Collider& other) {
    ++enters;
    // Kept as a string, the name stays after the visitor leaves; onTriggerExit() does not clear
    // it.
    lastVisitor = other.gameObject().name();
    log::info("demo: {} entered {}", lastVisitor, gameObject().name());
}

void DemoTriggerZone::onTriggerExit(Collider& other) {
    ++exits;
    log::info("demo: {} left {}", other.gameObject().name(), gameObject().name());
}

void DemoTriggerZone::onCollisionEnter(const Collision& c) {
    ++landings;
    // The landing is already counted; only the log line needs an object to name.
    if (c.gameObject) log::info("demo: {} landed on {}", c.gameObject->name(), gameObject().name());
}

} // namespace iw::demo

/*
 * Rotates its object about the y axis in an endless routine started from start().
 */
#include "app/demo/DemoBeacon.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::demo {

static const auto reg = registerComponent<DemoBeacon>("DemoBeacon", [](TypeBuilder<DemoBeacon>& t) {
    t.field("degreesPerStep", &DemoBeacon::degreesPerStep).field("interval", &DemoBeacon::interval).field("steps", &DemoBeacon::steps);
});

void DemoBeacon::start() { startCoroutine(turn()); }

Routine DemoBeacon::turn() {
    for (;;) {
        // Waiting comes first; at the defaults a full turn takes eight steps, or 4 seconds.
        co_await WaitForSeconds(interval);
        transform().rotate({0.0f, degreesPerStep, 0.0f});
        ++steps;
    }
}

} // namespace iw::demo

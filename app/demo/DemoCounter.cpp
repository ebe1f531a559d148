/*
 * Keeps a running count and raises a static event with the new value after each change.
 */
#include "app/demo/DemoCounter.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace iw::demo {

static const auto reg = registerComponent<DemoCounter>("DemoCounter", [](TypeBuilder<DemoCounter>& t) {
    t.field("count", &DemoCounter::count).field("step", &DemoCounter::step);
    t.op("Increment", &DemoCounter::Increment).op("ResetCount", &DemoCounter::ResetCount);
});

void DemoCounter::Increment() {
    count += step;
    log::info("demo: counter at {}", count);
    Counted.raise(count);
}

void DemoCounter::ResetCount() {
    count = 0;
    // Resetting raises the event too, so listeners fall back to 0 with the counter.
    Counted.raise(count);
}

} // namespace iw::demo

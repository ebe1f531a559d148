/*
 * Keeps one camera of a list active. Waking and SwitchCamera both go through ShowCamera, which
 * stores the wrapped index in current before touching the objects.
 */
#include "kits/flight/FlightView.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::kits {

static const auto reg = registerComponent<FlightView>("FlightView", [](TypeBuilder<FlightView>& t) {
    t.field("cameras", &FlightView::cameras)
        .field("current", &FlightView::current)
        .op("SwitchCamera", &FlightView::SwitchCamera)
        .op("ShowCamera", &FlightView::ShowCamera);
});

void FlightView::awake() { ShowCamera(current); }

void FlightView::ShowCamera(int index) {
    const int n = static_cast<int>(cameras.size());
    if (n == 0) return;
    // Wraps both ways, since % keeps a negative sign: with three cameras, 3 gives 0 and -1 gives
    // 2.
    current = ((index % n) + n) % n;
    // Off first, so two cameras never draw in the same frame.
    for (int i = 0; i < n; ++i)
        if (GameObject* c = cameras[static_cast<size_t>(i)].get(); c && i != current) c->setActive(false);
    if (GameObject* c = cameras[static_cast<size_t>(current)].get()) c->setActive(true);
}

void FlightView::SwitchCamera() { ShowCamera(current + 1); }

} // namespace iw::kits

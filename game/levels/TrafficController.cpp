/*
 * Turns trigger contacts into pausing and resuming the car's path and its wheel clips. No count of
 * blockers is kept: enter and stay hold the car, and the exit of any blocker releases it, so the
 * stay handler has to correct a release that came too early.
 */
#include "game/levels/TrafficController.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "kits/paths/PathFollower.h"

namespace iw::game {

static const auto reg = registerComponent<TrafficController>("TrafficController", [](TypeBuilder<TrafficController>& t) {
    t.field("car", &TrafficController::car).field("wheelAnims", &TrafficController::wheelAnims);
});

bool TrafficController::blocks(const Collider& other) {
    const GameObject& o = other.gameObject();
    return o.compareTag("Player") || o.compareTag("Enemy") || o.compareTag("Vehicle");
}

void TrafficController::onTriggerEnter(Collider& other) {
    if (blocks(other)) hold();
}

// A second blocker still inside when the first one left stops the car again here.
void TrafficController::onTriggerStay(Collider& other) {
    if (blocks(other)) hold();
}

void TrafficController::onTriggerExit(Collider& other) {
    if (blocks(other)) drive();
}

// Repeated on each stay call while a blocker is inside, so whatever is added here must bear being
// run many times.
void TrafficController::hold() {
    if (PathFollower* f = car.get()) f->pause(0.0f);
    for (const Ref<ClipPlayer>& w : wheelAnims)
        if (ClipPlayer* p = w.get()) p->setPaused(true);
}

void TrafficController::drive() {
    if (PathFollower* f = car.get()) f->resume();
    for (const Ref<ClipPlayer>& w : wheelAnims) {
        ClipPlayer* p = w.get();
        if (!p) continue;
        p->setPaused(false);
        // Unpausing is enough for a clip that was held midway; one that is not running, such as a
        // finished one, has to be started.
        if (!p->isPlaying()) p->play();
    }
}

} // namespace iw::game

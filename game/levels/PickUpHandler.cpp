/*
 * Reacts once to a tagged visitor by switching the pick-up objects over and then raising a static
 * event shared by all instances.
 */
#include "game/levels/PickUpHandler.h"
#include "game/levels/PersonModel.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"

namespace iw::game {

static const auto reg = registerComponent<PickUpHandler>("PickUpHandler", [](TypeBuilder<PickUpHandler>& t) {
    t.field("finalSpot", &PickUpHandler::finalSpot)
        .field("mapPoint", &PickUpHandler::mapPoint)
        .field("once", &PickUpHandler::once);
});

void PickUpHandler::onTriggerEnter(Collider& other) {
    // The robot or the vehicle it rides (the bike levels have no robot on screen).
    const GameObject& o = other.gameObject();
    if (once || !(o.compareTag("Player") || o.compareTag("Vehicle"))) return;
    // Set before the work below, so an entry caused by a listener cannot run it twice.
    once = true;
    if (GameObject* spot = finalSpot.get()) spot->setActive(true);
    hidePersonModel(gameObject());
    if (GameObject* marker = mapPoint.get()) marker->setActive(false);
    // Raised last, so listeners find the drop point on and the marker off.
    OnPickingPosition.raise();
}

} // namespace iw::game

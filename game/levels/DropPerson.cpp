/*
 * Reacts to the first collider tagged Player by hiding the person model and the map marker, then
 * raising OnDropingPosition.
 */
#include "game/levels/DropPerson.h"
#include "game/levels/PersonModel.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"

namespace iw::game {

static const auto reg = registerComponent<DropPerson>("DropPerson", [](TypeBuilder<DropPerson>& t) {
    t.field("mapPoint", &DropPerson::mapPoint).field("once", &DropPerson::once);
});

void DropPerson::onTriggerEnter(Collider& other) {
    if (once || !other.gameObject().compareTag("Player")) return;
    // Set before the calls below, so an entry during them is ignored.
    once = true;
    hidePersonModel(gameObject());
    if (GameObject* marker = mapPoint.get()) marker->setActive(false);
    OnDropingPosition.raise();
}

} // namespace iw::game

/*
 * Opens the heist whenever the component is enabled, raising the class-wide objective event before
 * it activates the robbers, and leaves the pick-up point to a separate operation; an empty handle
 * is passed over.
 */
#include "game/levels/HiestHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<HiestHandler>("HiestHandler", [](TypeBuilder<HiestHandler>& t) {
    t.field("realCriminals", &HiestHandler::realCriminals).field("pickingPosition", &HiestHandler::pickingPosition);
    t.op("ShowPickingPosition", &HiestHandler::ShowPickingPosition);
});

void HiestHandler::onEnable() {
    ShowLevelObjective.raise();
    if (GameObject* o = realCriminals.get()) o->setActive(true);
}

void HiestHandler::ShowPickingPosition() {
    if (GameObject* o = pickingPosition.get()) o->setActive(true);
}

} // namespace iw::game

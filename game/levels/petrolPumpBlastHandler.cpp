/*
 * Runs one coroutine from start() that toggles the scene objects in two steps with a wait between
 * them, and a class-wide event lets other code hear the second step.
 */
#include "game/levels/petrolPumpBlastHandler.h"
#include "game/ui/SoundManager.h"

#include "engine/core/TypeRegistry.h"

namespace iw::game {

using P = petrolPumpBlastHandler;
static const auto reg = registerComponent<petrolPumpBlastHandler>("petrolPumpBlastHandler", [](TypeBuilder<petrolPumpBlastHandler>& t) {
    t.field("explosionParticles", &P::explosionParticles)
        .field("repairedCar", &P::repairedCar)
        .field("damagedCar", &P::damagedCar)
        .field("pickingSpot", &P::pickingSpot)
        .field("cutSceneCam", &P::cutSceneCam);
});

void petrolPumpBlastHandler::start() { startCoroutine(blast()); }

Routine petrolPumpBlastHandler::blast() {
    setActive(explosionParticles, true);
    if (SoundManager* s = SoundManager::instance()) s->PlayBlastSound();
    setActive(damagedCar, true);
    setActive(repairedCar, false);
    co_await WaitForSeconds(5.0);
    setActive(pickingSpot, true);
    // The camera goes off before the event is raised, so subscribers run with the pick-up spot
    // already on.
    setActive(cutSceneCam, false);
    if (ShowLevelObjective.hasSubscribers()) ShowLevelObjective.raise();
}

} // namespace iw::game

/*
 * Runs a cutscene as one coroutine, started each time the component is enabled. Timed waits
 * separate the slow car's departure, the crash sound, the particle and the final exchange of
 * objects. The car and the sound manager are looked up when needed and not held across a wait, as
 * either may be gone by then.
 */
#include "game/levels/AccidentHandler.h"
#include "game/ui/SoundManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "kits/paths/PathFollower.h"

namespace iw::game {
namespace {
using H = AccidentHandler;
} // namespace

static const auto reg = registerComponent<AccidentHandler>("AccidentHandler", [](TypeBuilder<H>& t) {
    t.field("fastCar", &H::fastCar)
        .field("slowCar", &H::slowCar)
        .field("hitParticle", &H::hitParticle)
        .field("dyingPerson", &H::dyingPerson)
        .field("damagedCar", &H::damagedCar)
        .field("cutSceneCam", &H::cutSceneCam)
        .field("dummySpot", &H::dummySpot)
        .field("timeDelay", &H::timeDelay)
        .field("timeOfHit", &H::timeOfHit);
});

void AccidentHandler::onEnable() { startCoroutine(scene()); }

// With timeDelay 1 and timeOfHit 3, the car sets off at 1 s, the crash sounds at 3.5 s, the
// particle shows at 4 s and the objects change at 5 s.
Routine AccidentHandler::scene() {
    if (SoundManager* s = SoundManager::instance()) s->SetCarEngineSound(true);
    co_await WaitForSeconds(timeDelay);
    if (GameObject* car = slowCar.get())
        if (PathFollower* path = car->getComponent<PathFollower>()) path->startMove();
    // The crash is heard half a second before the sparks fly.
    co_await WaitForSeconds(timeOfHit - 0.5f);

    if (SoundManager* s = SoundManager::instance()) {
        s->SetCarEngineSound(false);
        s->PlayCarCrashSound();
    }
    co_await WaitForSeconds(0.5);
    setActive(hitParticle, true);
    co_await WaitForSeconds(1.0);

    setActive(cutSceneCam, false);
    setActive(damagedCar, true);
    setActive(fastCar, false);
    setActive(slowCar, false);
    setActive(dyingPerson, true);
    setActive(hitParticle, false);
    setActive(dummySpot, true);
    // Raised last, so listeners find the scene already in its final state.
    ShowLevelObjective.raise();
}

} // namespace iw::game

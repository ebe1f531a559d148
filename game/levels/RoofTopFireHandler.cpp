#include "game/levels/RoofTopFireHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {
namespace {
using H = RoofTopFireHandler;
} // namespace

static const auto reg = registerComponent<RoofTopFireHandler>("RoofTopFireHandler", [](TypeBuilder<H>& t) {
    t.field("pickingPoint", &H::pickingPoint)
        .field("cutSceneCam", &H::cutSceneCam)
        .field("dummyAmbulance", &H::dummyAmbulance)
        .field("dummyFireCar", &H::dummyFireCar)
        .field("realAmbulance", &H::realAmbulance)
        .field("realFireCar", &H::realFireCar)
        .field("characters", &H::characters)
        .field("delay", &H::delay);
});

void RoofTopFireHandler::start() { startCoroutine(scene()); }

Routine RoofTopFireHandler::scene() {
    co_await WaitForSeconds(delay);
    // No wait separates these calls, so the whole swap happens in one resume of the coroutine.
    setActive(cutSceneCam, false);
    setActive(dummyAmbulance, false);
    setActive(dummyFireCar, false);
    setActive(characters, true);
    setActive(realAmbulance, true);
    setActive(realFireCar, true);
    setActive(pickingPoint, true);
    // Raised last, so subscribers react after the pick-up point has been switched on.
    ShowLevelObjective.raise();
}

} // namespace iw::game

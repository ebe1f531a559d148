/*
 * Runs a cutscene as one coroutine from start(). The ambulance's path is paused twice and then
 * stopped while an ignition failure sound is on; after a further wait the moving ambulance and the
 * camera give way to the other objects.
 */
#include "game/levels/AmbulanceHandler.h"
#include "game/ui/SoundManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "kits/paths/PathFollower.h"

namespace iw::game {
namespace {
using H = AmbulanceHandler;
} // namespace

static const auto reg = registerComponent<AmbulanceHandler>("AmbulanceHandler", [](TypeBuilder<H>& t) {
    t.field("patient", &H::patient)
        .field("ambulanceDriver", &H::ambulanceDriver)
        .field("cutSceneCam", &H::cutSceneCam)
        .field("pickingSpot", &H::pickingSpot)
        .field("dummyAmbulance", &H::dummyAmbulance)
        .field("ambulance", &H::ambulance);
});

void AmbulanceHandler::start() { startCoroutine(scene()); }

// The sound and the first pause come at 5 s, the second pause at 5.4 s, the stop at 5.8 s and the
// exchange at 8.8 s.
Routine AmbulanceHandler::scene() {
    co_await WaitForSeconds(5.0);
    SoundManager* s = SoundManager::instance();
    if (s) s->SetIgnitionFailureSound(true);
    if (PathFollower* path = ambulance.get()) path->pause(0.0f);
    co_await WaitForSeconds(0.4);
    if (PathFollower* path = ambulance.get()) path->pause(0.0f);
    co_await WaitForSeconds(0.4);
    if (PathFollower* path = ambulance.get()) path->stop();
    // Fetched again because the pointer taken before the waits may no longer be valid.
    if ((s = SoundManager::instance())) s->SetIgnitionFailureSound(false);
    co_await WaitForSeconds(3.0);

    setActive(cutSceneCam, false);
    setActive(patient, true);
    setActive(ambulanceDriver, true);
    setActive(pickingSpot, true);
    setActive(dummyAmbulance, true);
    if (PathFollower* path = ambulance.get()) path->gameObject().setActive(false);
    ShowLevelObjective.raise();
}

} // namespace iw::game

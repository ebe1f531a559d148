/*
 * Runs a chase car through three states held in started_ and caught_: waiting for play, driving
 * its route, and caught. The frame that starts the route does no catch test, and caught_ ends all
 * further work in update, so the sound and the delayed onCaught happen once.
 */
#include "game/levels/GetawayCar.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"

#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "kits/paths/PathFollower.h"

namespace iw::game {

using C = GetawayCar;
static const auto reg = registerComponent<GetawayCar>("GetawayCar", [](TypeBuilder<GetawayCar>& t) {
    t.field("route", &C::route).field("hud", &C::hud).field("catchDistance", &C::catchDistance).field("onCaught", &C::onCaught);
});

void GetawayCar::start() {
    if (!route) route = getComponent<PathFollower>();
}

void GetawayCar::update() {
    if (caught_) return;
    PathFollower* follower = route.get();
    if (!started_) {
        GpUiManager* h = hud.get();
        // Without a hud there is nothing to wait for, and the car sets off on its first update.
        if (h && h->isGamePaused) return;
        started_ = true;
        if (follower) follower->startMove();
        return;
    }
    const glm::vec3 at = transform().position();
    for (GameObject* v : gameObject().scene().findObjectsWithTag("Vehicle")) {
        if (!v->activeInHierarchy()) continue;
        glm::vec3 d = v->transform().position() - at;
        // Height is dropped, so a vehicle flying overhead can catch the car too; a distance of
        // exactly catchDistance counts.
        d.y = 0.0f;
        if (glm::length(d) > catchDistance) continue;
        caught_ = true;
        if (follower) follower->stop();
        if (SoundManager* s = SoundManager::instance()) s->PlayCarCrashSound();
        startCoroutine(caughtRoutine());
        return;
    }
}

Routine GetawayCar::caughtRoutine() {
    co_await WaitForSeconds(2.0);
    onCaught.invoke();
}

} // namespace iw::game

/*
 * Plays a timed accident scene as one coroutine. Before it begins, start looks up the walker's
 * path follower and animator, which the coroutine then drives: walk, hit, pause, and a final swap
 * of objects. The car stays switched off from awake until that swap. A missing reference skips its
 * own step and the timing goes on unchanged.
 */
#include "game/levels/PersonHitHandler.h"
#include "game/ui/SoundManager.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "kits/paths/PathFollower.h"

namespace iw::game {
namespace {
using H = PersonHitHandler;
} // namespace

static const auto reg = registerComponent<PersonHitHandler>("PersonHitHandler", [](TypeBuilder<H>& t) {
    t.field("walkingPerson", &H::walkingPerson)
        .field("pickingSpot", &H::pickingSpot)
        .field("cutSceneCam", &H::cutSceneCam)
        .field("wheelAnims", &H::wheelAnims)
        .field("hitDelay", &H::hitDelay)
        .field("walkingDelay", &H::walkingDelay)
        .field("walk", &H::walk)
        .field("walkingPersonMovement", &H::walkingPersonMovement)
        .field("realInjuredPerson", &H::realInjuredPerson)
        .field("trafficCar", &H::trafficCar);
});

// Traffic would drive through the scene.
void PersonHitHandler::awake() { setActive(trafficCar, false); }

void PersonHitHandler::start() {
    if (GameObject* person = walkingPerson.get()) {
        walkingPersonMovement = person->getComponent<PathFollower>();
        walk = person->getComponentInChildren<Animator>(true);
    }
    // The scene goes last because it reads the two references looked up above.
    startCoroutine(scene());
}

Routine PersonHitHandler::scene() {
    co_await WaitForSeconds(walkingDelay);
    if (PathFollower* path = walkingPersonMovement.get()) path->startMove();
    // Counted from the start of the walk: with walkingDelay 2 and hitDelay 3 the hit comes 5 s
    // after start and the swap at 11 s.
    co_await WaitForSeconds(hitDelay);

    if (PathFollower* path = walkingPersonMovement.get()) path->stop();
    if (SoundManager* s = SoundManager::instance()) s->PlayOuchSound();
    if (Animator* a = walk.get()) a->setBool("Stumble", true);
    for (const Ref<ClipPlayer>& wheels : wheelAnims)
        if (ClipPlayer* p = wheels.get()) p->stop();
    co_await WaitForSeconds(6.0);

    setActive(cutSceneCam, false);
    setActive(pickingSpot, true);
    setActive(realInjuredPerson, true);
    setActive(walkingPerson, false);
    ShowLevelObjective.raise();
    setActive(trafficCar, true);
}

} // namespace iw::game

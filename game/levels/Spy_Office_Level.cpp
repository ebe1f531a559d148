/*
 * Starts a separate one-second wait for each qualifying entry and then raises the completion
 * event, so two entries close together raise it twice.
 */
#include "game/levels/Spy_Office_Level.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"

namespace iw::game {

static const auto reg = registerComponent<Spy_Office_Level>("Spy_Office_Level");

void Spy_Office_Level::onTriggerEnter(Collider& other) {
    const GameObject& o = other.gameObject();
    if (o.compareTag("Player") || o.compareTag("Vehicle")) startCoroutine(completeLevel());
}

Routine Spy_Office_Level::completeLevel() {
    co_await WaitForSeconds(1.0f);
    // Tested after the wait, so a listener that subscribes during that second still counts.
    if (LevelCompleteHandler.hasSubscribers()) LevelCompleteHandler.raise();
}

} // namespace iw::game

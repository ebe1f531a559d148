#include "game/levels/FinalSpotHandler.h"
#include "game/levels/PersonModel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"

namespace iw::game {

static const auto reg = registerComponent<FinalSpotHandler>("FinalSpotHandler", [](TypeBuilder<FinalSpotHandler>& t) {
    t.field("once", &FinalSpotHandler::once);
});

void FinalSpotHandler::onTriggerEnter(Collider& other) {
    if (once) return;
    const GameObject& o = other.gameObject();
    if (!o.compareTag("Player") && !o.compareTag("Vehicle")) return;
    once = true;
    log::info("Detected _1");
    startCoroutine(complete());
}

// The pause lets the robot come to a stop in the bay before the dialog covers the screen.
Routine FinalSpotHandler::complete() {
    co_await WaitForSeconds(2.0);
    LevelCompleteHandler.raise();
    hidePersonModel(gameObject());
}

} // namespace iw::game

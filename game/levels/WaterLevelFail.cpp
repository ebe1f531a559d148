/*
 * Starts a delayed routine when a tagged collider enters, and the routine looks for the HUD only
 * after its wait.
 */
#include "game/levels/WaterLevelFail.h"
#include "game/ui/GpUiManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"

namespace iw::game {

static const auto reg = registerComponent<WaterLevelFail>("WaterLevelFail", [](TypeBuilder<WaterLevelFail>& t) {
    t.field("gpUiManager", &WaterLevelFail::gpUiManager);
});

void WaterLevelFail::onTriggerEnter(Collider& other) {
    const GameObject& o = other.gameObject();
    if (o.compareTag("Player") || o.compareTag("Vehicle")) startCoroutine(failAfter(1.0f));
}

Routine WaterLevelFail::failAfter(float delay) {
    co_await WaitForSeconds(delay);
    // The found HUD is kept in the field, so a later fail skips the scene search; with no HUD
    // nothing is shown.
    if (!gpUiManager) gpUiManager = gameObject().scene().findObjectOfType<GpUiManager>();
    if (GpUiManager* hud = gpUiManager.get()) hud->ShowLevelFailDialogue();
}

} // namespace iw::game

/*
 * Answers the flight kit's death callback by opening the fail dialogue, whoever the killer was;
 * without a linked manager nothing happens.
 */
#include "game/levels/PlayerDead.h"
#include "game/ui/GpUiManager.h"

#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<PlayerDead>("PlayerDead", [](TypeBuilder<PlayerDead>& t) {
    t.field("gpUiManager", &PlayerDead::gpUiManager);
});

void PlayerDead::OnDead(GameObject*) {
    if (GpUiManager* hud = gpUiManager.get()) hud->ShowLevelFailDialogue();
}

} // namespace iw::game

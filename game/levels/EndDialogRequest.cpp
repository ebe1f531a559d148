/*
 * Asks the HUD for one of two end dialogs each time the component is enabled.
 */
#include "game/levels/EndDialogRequest.h"
#include "game/ui/GpUiManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<EndDialogRequest>("EndDialogRequest", [](TypeBuilder<EndDialogRequest>& t) {
    t.field("gpUiManager", &EndDialogRequest::gpUiManager).field("complete", &EndDialogRequest::complete);
});

void EndDialogRequest::onEnable() {
    // The result is kept for later enables. If the search finds no HUD, nothing is shown and the
    // next enable searches again.
    if (!gpUiManager) gpUiManager = gameObject().scene().findObjectOfType<GpUiManager>();
    if (GpUiManager* hud = gpUiManager.get()) {
        if (complete) hud->ShowLevelCompleteDialogue();
        else hud->ShowLevelFailDialogue();
    }
}

} // namespace iw::game

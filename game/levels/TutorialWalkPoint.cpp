/*
 * Turns the first entry of a "Player" collider into one call on the tutorial, with isLevelComplete
 * choosing between the final step and the joystick step.
 */
#include "game/levels/TutorialWalkPoint.h"
#include "game/levels/TutorialHandler.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"

namespace iw::game {

static const auto reg = registerComponent<TutorialWalkPoint>("TutorialWalkPoint", [](TypeBuilder<TutorialWalkPoint>& t) {
    t.field("once", &TutorialWalkPoint::once)
        .field("tutorialHandler", &TutorialWalkPoint::tutorialHandler)
        .field("isLevelComplete", &TutorialWalkPoint::isLevelComplete);
});

void TutorialWalkPoint::onTriggerEnter(Collider& other) {
    if (once || !other.gameObject().compareTag("Player")) return;
    // Set before the handler lookup, so later entries return at the check above.
    once = true;
    TutorialHandler* tutorial = tutorialHandler.get();
    if (!tutorial) return;
    if (isLevelComplete) tutorial->FinalPointReached();
    else tutorial->JoyStickTutorialEnd();
}

} // namespace iw::game

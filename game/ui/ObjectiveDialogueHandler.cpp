/*
 * Shows the objective text and, on OK, hands over to play. SetObjectiveText may be called at any
 * time and keeps the text even without a label; OkButtonClicked restores time, raises ShowControls
 * and then switches the HUD controls on.
 */
#include "game/ui/ObjectiveDialogueHandler.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/ui/SoundManager.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace iw::game {

static const auto reg = registerComponent<ObjectiveDialogueHandler>(
    "ObjectiveDialogueHandler", [](TypeBuilder<ObjectiveDialogueHandler>& t) {
        t.field("objectiveText", &ObjectiveDialogueHandler::objectiveText)
            .field("objectiveTextField", &ObjectiveDialogueHandler::objectiveTextField)
            .field("commoncontrols", &ObjectiveDialogueHandler::commoncontrols);
        t.op("SetObjectiveText", &ObjectiveDialogueHandler::SetObjectiveText)
            .op("OkButtonClicked", &ObjectiveDialogueHandler::OkButtonClicked);
    });

void ObjectiveDialogueHandler::start() {
    if (SoundManager* s = SoundManager::instance()) s->PlayDialogueBoxSound();
}

void ObjectiveDialogueHandler::SetObjectiveText(std::string text) {
    objectiveText = std::move(text);
    // An unset text field is tolerated: the string is still stored in objectiveText.
    if (ui::Text* label = objectiveTextField.get()) label->setText(objectiveText);
}

void ObjectiveDialogueHandler::OkButtonClicked() {
    if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
    Time::setTimeScale(1.0f);
    // Raised before the loop below, so the visibility set there has the last word over what a
    // listener does during the event.
    ShowControls.raise(&gameObject());
    // Switches on all entries, then hides entry 1 again where the level's rules have no robotBars.
    // Keep this order, and keep the bars at index 1.
    for (Ref<GameObject>& control : commoncontrols)
        if (GameObject* o = control.get()) o->setActive(true);
    // The robot's bars: the pigeon and jet levels have no use for them.
    if (!LevelRules::current().robotBars && commoncontrols.size() > 1)
        if (GameObject* o = commoncontrols[1].get()) o->setActive(false);
}

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <string>
#include <vector>

namespace iw::ui {
class Text;
}

namespace iw::game {

// The objective dialog: shows the level's objective whenever it is announced; OK starts play.
class ObjectiveDialogueHandler : public Component {
public:
    using ShowGamePlayControls = Event<GameObject*>;

    // Raised with the dialog's own object so the HUD can close it and run its bars.
    static inline ShowGamePlayControls ShowControls;

    std::string objectiveText;
    Ref<ui::Text> objectiveTextField;
    // HUD controls that OK brings up; entry 1 stays hidden on the levels without it.
    std::vector<Ref<GameObject>> commoncontrols;

    // The dialog sound belongs to the first opening in a scene only.
    void start() override;

    void SetObjectiveText(std::string text);
    void OkButtonClicked();
};

} // namespace iw::game

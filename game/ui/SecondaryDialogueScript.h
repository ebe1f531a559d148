#pragma once
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace iw::game {

// The follow-up message of the spy-pigeon missions. The code relies on the layout: the panel is
// child 6 of this object, and the message is the Text on child 5 of the panel's child 0.
class SecondaryDialogueScript : public Component {
public:
    static constexpr int kPanelChild = 6;
    static constexpr int kMessageChild = 5;

    // The dialog created last; missions reach it through here.
    static inline Ref<SecondaryDialogueScript> SDS;

    std::vector<std::string> SecObj;

    void awake() override;

    // Sets the message only: the caller opens the panel itself.
    void SecondaryText(int i);
    void OKButton();

    GameObject* panel() const;

private:
    Routine closeSoon();
};

} // namespace iw::game

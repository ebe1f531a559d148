#pragma once
#include "engine/core/Component.h"

namespace iw::game {

class GpUiManager;

// Stands in for an end dialog where a mission only switches an object on: being switched on
// asks the HUD for its level-fail (or level-complete) dialog, which keeps the HUD's rules
// (first end wins, controls hidden, sounds, reason) instead of popping the panel up bare.
class EndDialogRequest : public Component {
public:
    Ref<GpUiManager> gpUiManager; // the scene's HUD when not set
    bool complete = false;

protected:
    void onEnable() override;
};

} // namespace iw::game

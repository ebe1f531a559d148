#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// On the HUD: while it is on (a level is played) the screen stays awake; the menus, where the
// HUD is off, let it sleep.
class KeepScreenAwake : public Component {
protected:
    void onEnable() override;
    void onDisable() override;
};

} // namespace iw::game

#pragma once
#include "kits/flight/OnDeathHook.h"

namespace iw::game {

class GpUiManager;

// The player's jet destroyed: the level fails.
class PlayerDead : public kits::OnDeathHook {
public:
    Ref<GpUiManager> gpUiManager;

    void OnDead(GameObject* killer) override;
};

} // namespace iw::game

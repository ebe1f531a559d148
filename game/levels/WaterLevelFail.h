#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace iw::game {

class GpUiManager;

// A water trigger: the player (tag "Player" or "Vehicle") falling in fails the level a second later.
class WaterLevelFail : public Component {
public:
    Ref<GpUiManager> gpUiManager; // the scene's HUD when not set

protected:
    void onTriggerEnter(Collider& other) override;

private:
    Routine failAfter(float delay);
};

} // namespace iw::game

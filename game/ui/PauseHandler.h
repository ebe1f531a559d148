#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace iw::game {

// The pause dialog's buttons. The HUD opens the dialog (and freezes time); closing it goes back
// through the gameplay manager, which hands the dialog to the HUD to hide and un-pause.
class PauseHandler : public Component {
public:
    using RestartButtonPressed = Event<>;
    using ShowControls = Event<GameObject*>;

    // Restart and home both reload the scene; the routing flags say where it goes.
    static inline RestartButtonPressed OnRestartPressed;
    static inline ShowControls ShowGameControls;

    // The flight map overlay that pausing hid.
    Ref<GameObject> jetmap;

    void ResumeClicked();
    void RestartClicked();
    void HomeClicked();
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace iw::game {

// The buttons of the level-complete and level-fail dialogs: each sets where the reloaded scene
// goes, restores the time scale and asks the gameplay manager to reload.
class LevelEndHandler : public Component {
public:
    using NextButtonPressed = Event<>;
    using RestartButtonPressed = Event<>;
    static inline NextButtonPressed OnNextPressed;
    static inline RestartButtonPressed OnRestartPressed;

    void onDisable() override;

    void NextClicked();
    void HomeClicked();
    void RestartClicked();
    void WatchVideoClicked();
    // The reward of a rewarded video watched to the end: unlock the next level, then as next.
    void VideoCompleted();

private:
    void rewardedVideoWatched();
    bool waitingForVideo_ = false;
};

} // namespace iw::game

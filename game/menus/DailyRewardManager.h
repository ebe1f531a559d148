#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/core/DateTimeText.h"

#include <functional>

namespace iw::game {

// The daily-reward clock: the time toward the next reward accumulates across launches (time
// closed is added at wake, each run's length at quit) and a reward falls due at 24 hours. A due
// claim opens the award dialog once the main menu shows; the clock restarts, in memory and in
// the store, only when the award is actually claimed, so every due reward pays exactly once,
// across scene reloads and killed runs alike.
class DailyRewardManager : public Component {
public:
    using ClaimReward = Event<>;
    static inline ClaimReward OnClaimReward;
    using WallClock = std::function<datetime::Clock::time_point()>;

    datetime::Clock::time_point currentDate{};
    datetime::Clock::time_point oldDate{};
    Ref<GameObject> dailyAwardDialog; // opened when a claim is due
    Ref<GameObject> menuScreen;       // the dialog waits until this screen shows

    void awake() override;
    void update() override;
    void onDestroy() override;

    // Waits 1 s of game time, raises OnClaimReward and opens the dialog if still due.
    void ShowDailyAward();
    // The quit step: adds the time since the clock was last brought up to date and stores it.
    void OnApplicationQuit();

    // Pays out a due claim: restarts the clock and stores it. False when nothing is due.
    static bool claim();
    static bool claimDue() { return due_; }

    // The local wall clock; tests put a fake one in.
    static datetime::Clock::time_point now();
    static void setWallClock(WallClock clock);
    static void resetForTests();

private:
    Routine showDailyAward();
    void quitting() { OnApplicationQuit(); }

    static inline bool due_ = false;
    // The moment GameConstants::difference was last brought up to date (UTC ticks).
    static inline int64_t anchorTicks_ = 0;
    bool presenting_ = false;
};

} // namespace iw::game

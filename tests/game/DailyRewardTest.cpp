/*
 * Drives the daily reward from its stored clock to the paid coins, then the flight of coins to
 * their counter. Time comes from a wall moment that the tests move by hand; a scene load makes the
 * manager add up the elapsed time, and a due claim opens the dialog after about a second of
 * frames. Class-wide values survive a scene reload and are dropped by newProcess(), while the
 * key-value store survives both. Stored values that a test wants counted must therefore be in
 * place before load().
 */
#include "game/core/DateTimeText.h"
#include "game/core/GameConstants.h"
#include "game/menus/CurrencyTweener.h"
#include "game/menus/DailyAwardHandler.h"
#include "game/menus/DailyRewardManager.h"
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"
#include "kits/analytics/AnalyticsSink.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/RectTransform.h"

#include <filesystem>
#include <limits>
#include <gtest/gtest.h>
#include <unistd.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using datetime::Clock;
// Spans are counted in ticks, so an hour is 3600 * kTicksPerSecond and sums of these constants
// compare exactly with GameConstants::difference.
constexpr int64_t kMinute = 60 * datetime::kTicksPerSecond;
constexpr int64_t kHour = 60 * kMinute;

// A launch of the game: the scene holding the clock, the dialog and the menu it waits for.
class DailyReward : public GameTest {
protected:
    DailyReward() {
        // The lambda reads the wall member at each call, so a test moves time by changing wall and
        // need not install the clock again.
        DailyRewardManager::setWallClock([this] { return wall; });
        useRecordingAnalytics();
        // The builder ignores the scene name and runs anew for a load, so a reload gets fresh
        // objects and a closed dialog, whatever the last scene looked like.
        engine.setSceneBuilder([this](Scene& s, const std::string&) { build(s); });
    }
    void build(Scene& s) {
        s.createObject("SoundManager")->addComponent<SoundManager>();
        GameObject* menu = s.createObject("Menu");
        // Read while building, so a test must set menuShown before load(); later changes need
        // setActive on the Menu object.
        menu->setActive(menuShown);
        GameObject* dialog = s.createObject("Dialog");
        dialog->addComponent<DailyAwardHandler>();
        dialog->setActive(false);
        GameObject* root = s.createObject("DailyReward");
        auto* m = root->addComponent<DailyRewardManager>();
        // Both pointers are set after addComponent has returned, so the manager cannot rely on
        // them in code that runs during the add.
        m->dailyAwardDialog = dialog;
        m->menuScreen = menu;
    }
    // A scene load (a new launch when the process state was reset before).
    void load() { engine.loadSceneNow("GamePlay"); }
    void frames(double seconds) {
        // The added 0.5 rounds to the nearest frame instead of cutting off: 0.9 s gives 54 frames
        // even if the product lands just below 54.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) engine.frame(1.0 / 60);
    }
    void quit() { Application::quitting.raise(); }
    // The process ends: its class-wide state goes, the store stays.
    void newProcess() {
        // The scene goes first and the class state after it, so nothing the old objects or this
        // load leave in the statics reaches the next launch. The wall clock is installed again
        // after the reset.
        engine.loadSceneNow("Empty");
        GameConstants::resetForTests();
        DailyRewardManager::resetForTests();
        DailyRewardManager::setWallClock([this] { return wall; });
    }
    // Puts the store in the state an earlier run would leave: the moment of its quit and the span
    // added up until then.
    void storeClock(Clock::time_point lastQuit, int64_t span) {
        KeyValueStore::global().setString("sysString", datetime::formatBinary(datetime::toBinaryLocal(lastQuit)));
        KeyValueStore::global().setString("differnce", datetime::formatSpan(span));
    }
    int64_t storedSpan() {
        // Text that does not parse becomes -1, so it cannot pass for a span of 0, which is what a
        // claim leaves behind.
        return datetime::parseSpan(KeyValueStore::global().getString("differnce", "")).value_or(-1);
    }
    int coins() { return KeyValueStore::global().getInt("coins", 0); }
    // The dialog is inactive until a claim opens it, so the search has to include inactive
    // objects.
    bool dialogOpen() { return engine.scene().find("Dialog", true)->activeSelf(); }
    // Calls the handler directly, whether the dialog is open or not; that allows a claim to be
    // tried when nothing is due.
    void claimButton() { engine.scene().find("Dialog", true)->getComponent<DailyAwardHandler>()->ClaimAwardClicked(); }
    int claimsSent() {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (auto& e : Journal::channel("analytics")) n += e["event"] == "DailyRewardClaimed";
        return n;
    }

    // A fixed start, 20000 days after the clock's epoch, keeps the results independent of the
    // machine's date.
    Clock::time_point wall = Clock::time_point{} + 20000h * 24;
    bool menuShown = true;
};

TEST_F(DailyReward, WakeAddsTheTimeSinceTheLastQuit) {
    struct Case {
        const char* what;
        bool stored;
        std::chrono::minutes sinceQuit;
        int64_t storedSpan;
        int64_t expected;
        bool due;
    };
    // The expected span is the stored one plus the time since the quit. 10 min + 23 h 50 min is
    // exactly 24 h and already due, one minute less is not. A clock set back counts as negative
    // time: 5 h - 2 h leaves 3 h.
    const Case cases[] = {
        {"first launch, empty store", false, 0min, 0, 0, false},
        {"10 min + 23 h 50 min", true, 23h + 50min, 10 * kMinute, 24 * kHour, true},
        {"10 min + 23 h", true, 23h, 10 * kMinute, 23 * kHour + 10 * kMinute, false},
        {"clock set back 2 h", true, -2h, 5 * kHour, 3 * kHour, false},
        {"just under a day", true, 24h - 1min, 0, 24 * kHour - kMinute, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newProcess();
        // The store outlives newProcess(), so without these two deletions the first-launch case
        // would depend on what ran before it.
        KeyValueStore::global().deleteKey("sysString");
        KeyValueStore::global().deleteKey("differnce");
        if (c.stored) storeClock(wall - c.sinceQuit, c.storedSpan);
        load();
        EXPECT_EQ(GameConstants::difference, c.expected);
        EXPECT_EQ(DailyRewardManager::claimDue(), c.due);
        EXPECT_TRUE(GameConstants::adjustTimer);
        EXPECT_EQ(GameConstants::gameStartTime, datetime::toBinaryLocal(wall));
    }
}

// The store only ever holds what the game wrote, but a damaged file must not stop the clock.
TEST_F(DailyReward, UnreadableStoredValuesCountAsAbsent) {
    struct Case {
        const char* sysString;
        const char* differnce;
        int64_t expected;
    };
    const Clock::time_point lastQuit = wall - 2h;
    // Kept in a named string because the cases hold only a pointer into it.
    const std::string goodQuit = datetime::formatBinary(datetime::toBinaryLocal(lastQuit));
    // The two values are judged separately: with an unreadable quit moment the stored hour is
    // kept, and with an unreadable span the two hours since the quit still count.
    const Case cases[] = {
        {"12x4", "01:00:00", kHour},                       // no quit moment: no time since it
        {goodQuit.c_str(), "1:00:00", 2 * kHour},           // one-digit hours: restart the span
        {goodQuit.c_str(), "garbage", 2 * kHour},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sysString) + " / " + c.differnce);
        newProcess();
        KeyValueStore::global().setString("sysString", c.sysString);
        KeyValueStore::global().setString("differnce", c.differnce);
        load();
        EXPECT_EQ(GameConstants::difference, c.expected);
        EXPECT_FALSE(DailyRewardManager::claimDue());
    }
}

// Dates at the ends of what the store can hold, and spans near the largest: the sums stay at
// the end of their range instead of wrapping, and nothing overflows on the way.
TEST_F(DailyReward, StoredDatesAtTheEndsOfTheirRangeNeverWrap) {
    struct Case {
        const char* what;
        int64_t lastQuitTicks;
        const char* differnce;
        int64_t expected; // 0: any negative value
        bool due;
    };
    const int64_t now = datetime::ticksFromTimePoint(wall);
    // A quit at tick 0 makes the elapsed time equal to now. Adding the largest span would pass the
    // int64_t maximum, so the sum stops there and counts as due; the last case stops at the
    // minimum in the same way and is not due.
    const Case cases[] = {
        {"quit in year 1, the largest span", 0, "10675198.00:00:00", std::numeric_limits<int64_t>::max(), true},
        {"quit in year 1", 0, "00:00:00", now, true},
        {"quit in year 9999", datetime::kMaxTicks, "00:00:00", now - datetime::kMaxTicks, false},
        {"quit in year 9999, the most negative span", datetime::kMaxTicks, "-10675198.00:00:00",
         std::numeric_limits<int64_t>::min(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newProcess();
        // The stored number is put together by hand from the ticks and a set top bit. The work is
        // done unsigned because 1 << 63 does not fit a signed 64-bit value.
        KeyValueStore::global().setString(
            "sysString", datetime::formatBinary(static_cast<int64_t>(static_cast<uint64_t>(c.lastQuitTicks) | (uint64_t{1} << 63))));
        KeyValueStore::global().setString("differnce", c.differnce);
        load();
        EXPECT_EQ(GameConstants::difference, c.expected);
        EXPECT_EQ(DailyRewardManager::claimDue(), c.due);
    }
}

TEST_F(DailyReward, CoinsStopAtTheirMaximum) {
    // Only 10 below the maximum, while a claim pays 50, so a plain addition would overflow.
    KeyValueStore::global().setInt("coins", std::numeric_limits<int>::max() - 10);
    storeClock(wall - 25h, 0);
    load();
    frames(1.5);
    ASSERT_TRUE(dialogOpen());
    claimButton();
    EXPECT_EQ(coins(), std::numeric_limits<int>::max()) << "the reward wrapped the balance";
}

TEST_F(DailyReward, RunsAndClosedTimeAddUpAcrossLaunchesWithReloads) {
    load();
    wall += 30min;
    load(); // reloads in the same run must not count the run twice
    wall += 30min;
    load();
    wall += 1h;
    quit();
    // 30 min + 30 min + 1 h. If a reload added the time since launch without moving the start
    // forward, the sum would be 30 + 60 + 120 = 210 min.
    EXPECT_EQ(storedSpan(), 2 * kHour);
    EXPECT_EQ(KeyValueStore::global().getString("sysString", ""), datetime::formatBinary(datetime::toBinaryLocal(wall)));

    newProcess();
    wall += 20h;
    load();
    // 2 h from the first run plus 20 h closed. The next reload adds 2 h of running time and
    // reaches the 24 h at which the claim falls due.
    EXPECT_EQ(GameConstants::difference, 22 * kHour);
    EXPECT_FALSE(DailyRewardManager::claimDue());
    wall += 2h;
    load();
    EXPECT_EQ(GameConstants::difference, 24 * kHour);
    EXPECT_TRUE(DailyRewardManager::claimDue());
}

TEST_F(DailyReward, ADueClaimOpensTheDialogAfterASecondAndPaysOnce) {
    storeClock(wall - 24h, 0);
    int raised = 0;
    DailyRewardManager::OnClaimReward.subscribe(this, [&raised] { ++raised; });
    load();
    // 54 frames stay short of the second; the 12 that follow bring the total to 66 and pass it.
    frames(0.9);
    EXPECT_FALSE(dialogOpen());
    frames(0.2);
    EXPECT_TRUE(dialogOpen());
    EXPECT_EQ(raised, 1);

    claimButton();
    EXPECT_EQ(coins(), 50);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(claimsSent(), 1);
    // The claim restarts both the running span and the stored one at once, without waiting for a
    // quit.
    EXPECT_EQ(GameConstants::difference, 0);
    EXPECT_EQ(storedSpan(), 0);
    ASSERT_EQ(Journal::channel("sound").size(), 1u);
    EXPECT_EQ(Journal::channel("sound")[0]["cue"], "PlayClaimRewardSound");

    // A reload in the same run, and a killed run, both start from the claim.
    wall += 1h;
    load();
    frames(2);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(GameConstants::difference, kHour);
    // No quit() comes before this, so the two hours expected below must be counted from what was
    // stored without one.
    newProcess();
    wall += 1h;
    load();
    EXPECT_EQ(GameConstants::difference, 2 * kHour);
    frames(2);
    EXPECT_FALSE(dialogOpen());
    claimButton(); // nothing due: closes without paying
    EXPECT_EQ(coins(), 50);
    EXPECT_EQ(claimsSent(), 1);
}

TEST_F(DailyReward, AnUnclaimedRewardWaitsForTheMenuAndSurvivesReloads) {
    storeClock(wall - 30h, 0);
    menuShown = false;
    load();
    // Three seconds is well past the usual delay, so it is the hidden menu that keeps the dialog
    // closed.
    frames(3);
    EXPECT_FALSE(dialogOpen());
    engine.scene().find("Menu", true)->setActive(true);
    frames(1.1);
    EXPECT_TRUE(dialogOpen());
    // Closed by a reload before claiming: offered again, paid once.
    menuShown = true;
    load();
    frames(1.1);
    EXPECT_TRUE(dialogOpen());
    claimButton();
    EXPECT_EQ(coins(), 50);
    wall += 1h;
    quit();
    // The 30 h that earned the reward are gone after the claim; only the hour since then is
    // stored.
    EXPECT_EQ(storedSpan(), kHour);
}

TEST_F(DailyReward, StampAndScrollHooksPlayTheirCues) {
    load();
    auto* h = engine.scene().find("Dialog", true)->getComponent<DailyAwardHandler>();
    h->playStampSound();
    h->playScrollSound();
    auto& cues = Journal::channel("sound");
    // Exactly two entries also means that loading the scene played no cue of its own.
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0]["cue"], "PlayStampSound");
    EXPECT_EQ(cues[1]["cue"], "PlayScrollSound");
}

class CurrencyFlyIn : public GameTest {};

TEST_F(CurrencyFlyIn, CoinsFlyToTheCounterAfterARealSecondAndASecondRunFliesThemAll) {
    TweenSystem tweens(engine);
    engine.setSceneBuilder([](Scene& s, const std::string&) {
        GameObject* counter = s.createObject("Counter");
        // Fractions on purpose: the coins are expected on whole units, 400.3 becoming 400 and
        // 250.6 becoming 251.
        counter->addComponent<ui::RectTransform>()->anchoredPosition = {400.3f, 250.6f};
        GameObject* coin = s.createObject("Coin");
        coin->addComponent<ui::RectTransform>();
        coin->setActive(false);
        GameObject* fx = s.createObject("Fx");
        auto* c = fx->addComponent<CurrencyTweener>();
        c->currencyAmount = 3;
        c->currencyTemplate = coin;
        c->targetTransform.reset(counter->getComponent<ui::RectTransform>());
    });
    engine.loadSceneNow("GamePlay");
    auto* c = engine.scene().find("Fx")->getComponent<CurrencyTweener>();
    c->AddCurrency();
    ASSERT_EQ(c->currencyPool.size(), 3u);
    Time::setTimeScale(0); // the hold is on real time; the flights on game time
    // 61 frames are just over one real second. With the time scale at 0, a hold on game time would
    // not advance here, and the 60 frames after it would be too few for hold and flight together.
    for (int i = 0; i < 61; ++i) engine.frame(1.0 / 60);
    Time::setTimeScale(1);
    for (int i = 0; i < 60; ++i) engine.frame(1.0 / 60);
    for (auto& coin : c->currencyPool) {
        EXPECT_EQ(coin->activeSelf(), true);
        EXPECT_EQ(coin->transform().parentObject(), &c->gameObject());
        EXPECT_EQ(coin->getComponent<ui::RectTransform>()->anchoredPosition, glm::vec2(400, 251));
        // Moved away from the counter so that the second run has to fly the old coins again, not
        // just the three new ones.
        coin->getComponent<ui::RectTransform>()->anchoredPosition = {0, 0};
    }
    c->AddCurrency();
    ASSERT_EQ(c->currencyPool.size(), 6u);
    // 2.5 s at normal speed covers the hold and the flights in one go.
    for (int i = 0; i < 150; ++i) engine.frame(1.0 / 60);
    for (auto& coin : c->currencyPool) EXPECT_EQ(coin->getComponent<ui::RectTransform>()->anchoredPosition, glm::vec2(400, 251));
    // Switching the object off and on must leave an empty pool, so a later run does not start with
    // the coins of an earlier one.
    c->gameObject().setActive(false);
    c->gameObject().setActive(true);
    EXPECT_TRUE(c->currencyPool.empty());
}

} // namespace
} // namespace iw::game

#include "game/menus/DailyRewardManager.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/GameConstants.h"
#include "game/core/StoredValues.h"
#include "game/services/CustomAnalytics.h"

namespace iw::game {

static const auto reg = registerComponent<DailyRewardManager>("DailyRewardManager", [](TypeBuilder<DailyRewardManager>& t) {
    t.field("dailyAwardDialog", &DailyRewardManager::dailyAwardDialog)
        .field("menuScreen", &DailyRewardManager::menuScreen)
        .op("ShowDailyAward", &DailyRewardManager::ShowDailyAward)
        .op("OnApplicationQuit", &DailyRewardManager::OnApplicationQuit);
});

namespace {

using datetime::Clock;
constexpr int64_t kTicksPerHour = 3600 * datetime::kTicksPerSecond;
constexpr int64_t kClaimAfter = 24 * kTicksPerHour;
constexpr const char* kSysString = "sysString";
constexpr const char* kDiffernce = "differnce";

DailyRewardManager::WallClock& wallClock() {
    static DailyRewardManager::WallClock c;
    return c;
}

int64_t ticks(Clock::time_point t) { return datetime::ticksFromTimePoint(t); }

// The last quit as stored (UTC ticks); a value the strict parser refuses counts as absent.
std::optional<int64_t> storedLastQuit() {
    KeyValueStore& kv = KeyValueStore::global();
    if (!kv.hasKey(kSysString)) return std::nullopt;
    std::string text = kv.getString(kSysString, "");
    std::optional<int64_t> binary = datetime::parseBinary(text);
    std::optional<int64_t> t = binary ? datetime::fromBinary(*binary) : std::nullopt;
    if (!t) log::warn("daily reward: ignoring unreadable \"sysString\" '{}'", text);
    return t;
}

std::optional<int64_t> storedSpan() {
    KeyValueStore& kv = KeyValueStore::global();
    if (!kv.hasKey(kDiffernce)) return std::nullopt;
    std::string text = kv.getString(kDiffernce, "");
    std::optional<int64_t> span = datetime::parseSpan(text);
    if (!span) log::warn("daily reward: ignoring unreadable \"differnce\" '{}'", text);
    return span;
}

void store(Clock::time_point at, int64_t span) {
    KeyValueStore& kv = KeyValueStore::global();
    kv.setString(kSysString, datetime::formatBinary(datetime::toBinaryLocal(at)));
    kv.setString(kDiffernce, datetime::formatSpan(span));
}

} // namespace

Clock::time_point DailyRewardManager::now() { return wallClock() ? wallClock()() : Clock::now(); }
void DailyRewardManager::setWallClock(WallClock clock) { wallClock() = std::move(clock); }

void DailyRewardManager::resetForTests() {
    due_ = false;
    anchorTicks_ = 0;
    OnClaimReward.clear();
    wallClock() = nullptr;
}

void DailyRewardManager::awake() {
    Application::quitting.subscribe(this, &DailyRewardManager::quitting);
    if (!GameConstants::adjustTimer) {
        GameConstants::adjustTimer = true;
        GameConstants::gameStartTime = datetime::toBinaryLocal(now());
    }
    currentDate = now();
    std::optional<int64_t> lastQuit = storedLastQuit();
    std::optional<int64_t> stored = storedSpan();
    const int64_t lastTicks = lastQuit.value_or(ticks(currentDate));
    oldDate = datetime::timePointFromTicks(lastTicks);
    // Both values lie within years 1-9999, so their difference fits; the sum may not.
    const int64_t span = ticks(currentDate) - lastTicks;
    // Both keys are written together; an unreadable span restarts from the time since the quit.
    GameConstants::difference = saturatingAdd(stored.value_or(0), span);
    anchorTicks_ = ticks(currentDate);
    // Without a stored clock (first launch, damaged store) it starts now, so later wakes of
    // this run and a run that is killed count from here.
    if (!lastQuit || !stored) store(currentDate, GameConstants::difference);
    log::info("{}", (GameConstants::difference / kTicksPerHour) % 24);
    if (GameConstants::difference >= kClaimAfter) {
        log::info("Claim Reward");
        due_ = true;
    }
}

void DailyRewardManager::onDestroy() { Application::quitting.unsubscribe(this, &DailyRewardManager::quitting); }

void DailyRewardManager::update() {
    if (!due_ || presenting_ || !dailyAwardDialog) return;
    if (menuScreen && !menuScreen->activeInHierarchy()) return;
    presenting_ = true;
    ShowDailyAward();
}

void DailyRewardManager::ShowDailyAward() { startCoroutine(showDailyAward()); }

Routine DailyRewardManager::showDailyAward() {
    co_await WaitForSeconds(1.0);
    OnClaimReward.raise();
    presenting_ = false;
    // The player may have left the menu meanwhile; the dialog then waits for its next showing.
    if (!due_ || !dailyAwardDialog || (menuScreen && !menuScreen->activeInHierarchy())) co_return;
    presenting_ = true;
    dailyAwardDialog->setActive(true);
}

void DailyRewardManager::OnApplicationQuit() {
    currentDate = now();
    oldDate = anchorTicks_ ? datetime::timePointFromTicks(anchorTicks_) : currentDate;
    GameConstants::difference = saturatingAdd(GameConstants::difference, ticks(currentDate) - ticks(oldDate));
    anchorTicks_ = ticks(currentDate);
    log::info("{}", datetime::formatSpan(GameConstants::difference));
    store(currentDate, GameConstants::difference);
}

bool DailyRewardManager::claim() {
    if (!due_) return false;
    due_ = false;
    const Clock::time_point at = now();
    GameConstants::difference = 0;
    anchorTicks_ = ticks(at);
    // Stored at once: a reload or a killed run must not offer the same reward again.
    store(at, 0);
    CustomAnalytics::logDesignEvent("DailyRewardClaimed");
    return true;
}

} // namespace iw::game

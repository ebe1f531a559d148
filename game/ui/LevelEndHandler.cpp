/*
 * Turns the clicks of the level-end dialogs into GameConstants routing flags and a raised event.
 * NextClicked also moves the current level on; home and restart share one event and differ only in
 * PlayLevel. A watched video runs rewardedVideoWatched, then VideoCompleted, which unlocks and
 * continues as a next click. The flags are set before the event goes out, since its listeners may
 * act on them at once.
 */
#include "game/ui/LevelEndHandler.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/core/StoredKeys.h"
#include "game/services/AdsUtility.h"
#include "game/ui/SoundManager.h"
#include "kits/ads/AdService.h"

namespace iw::game {

static const auto reg = registerComponent<LevelEndHandler>("LevelEndHandler", [](TypeBuilder<LevelEndHandler>& t) {
    t.op("NextClicked", &LevelEndHandler::NextClicked)
        .op("HomeClicked", &LevelEndHandler::HomeClicked)
        .op("RestartClicked", &LevelEndHandler::RestartClicked)
        .op("WatchVideoClicked", &LevelEndHandler::WatchVideoClicked)
        .op("VideoCompleted", &LevelEndHandler::VideoCompleted);
});

namespace {
void click() {
    if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}
} // namespace

void LevelEndHandler::onDisable() {
    // waitingForVideo_ is true exactly while the subscription exists, so a dialog that never asked
    // for a video has nothing to undo here.
    if (waitingForVideo_) kits::AdService::RewardedVideoCompleted.unsubscribe(this, &LevelEndHandler::rewardedVideoWatched);
    waitingForVideo_ = false;
}

void LevelEndHandler::NextClicked() {
    GameConstants::TakeToSs = true;
    GameConstants::PlayLevel = true;
    click();
    Time::setTimeScale(1.0f);
    // The last regular level and the last level of all stay current: there is no next one.
    const int level = GameConstants::currentLevel;
    // If TotalLevels were 20 and lastLevel() 30, 19 would become 20 and 21 would become 22, while
    // 20 and 30 would stay.
    if (level != GameConstants::TotalLevels && level < LevelRules::lastLevel()) ++GameConstants::currentLevel;
    // Must follow the assignments above, because it overrides both; the flag is cleared so it
    // redirects one click.
    if (GameConstants::isWatchVideoLevel) {
        GameConstants::isWatchVideoLevel = false;
        GameConstants::takeToMm = true;
        GameConstants::PlayLevel = false;
        GameConstants::TakeToSs = false;
    }
    OnNextPressed.raise();
}

void LevelEndHandler::HomeClicked() {
    Time::setTimeScale(1.0f);
    click();
    OnRestartPressed.raise();
}

void LevelEndHandler::RestartClicked() {
    GameConstants::PlayLevel = true;
    Time::setTimeScale(1.0f);
    click();
    OnRestartPressed.raise();
}

// Only the video asked for here pays, and only once: the service's completion event is heard
// from the request until it comes or the dialog goes away.
void LevelEndHandler::WatchVideoClicked() {
    Time::setTimeScale(1.0f);
    click();
    // A second click while waiting must not subscribe twice. Subscribing comes before the request,
    // so even an immediate completion is heard.
    if (!waitingForVideo_) kits::AdService::RewardedVideoCompleted.subscribe(this, &LevelEndHandler::rewardedVideoWatched);
    waitingForVideo_ = true;
    AdsUtility::showRewardedVideo();
}

void LevelEndHandler::rewardedVideoWatched() {
    kits::AdService::RewardedVideoCompleted.unsubscribe(this, &LevelEndHandler::rewardedVideoWatched);
    waitingForVideo_ = false;
    VideoCompleted();
}

void LevelEndHandler::VideoCompleted() {
    // The unlock needs the level just played, so it runs before NextClicked moves currentLevel on.
    applyUnlockRule(GameConstants::currentLevel);
    NextClicked();
}

} // namespace iw::game

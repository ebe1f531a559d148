/*
 * Runs the level cards screen, from drawing the locks to leaving for the gameplay scene. A tapped
 * card stores its number in levelNo, passes the lock test and then either loads GamePlay directly
 * or opens the robot selection, with the choice handed over in GameConstants. A locked level can
 * also be entered through a rewarded video: watchVideoToPlay records the level first, and
 * startWatchVideoLevel picks it up when the completion event arrives. That event is listened to
 * only while this component is enabled.
 */
#include "game/menus/LevelSelectionScript.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/core/StoredKeys.h"
#include "game/services/AdsUtility.h"
#include "game/services/CustomAnalytics.h"
#include "game/ui/SoundManager.h"
#include "kits/ads/AdService.h"

namespace iw::game {

static const auto reg = registerComponent<LevelSelectionScript>("LevelSelectionScript", [](TypeBuilder<LevelSelectionScript>& t) {
    t.field("levelCards", &LevelSelectionScript::levelCards)
        .field("levelNo", &LevelSelectionScript::levelNo)
        .field("simpleLevels", &LevelSelectionScript::simpleLevels)
        .field("robotSelection", &LevelSelectionScript::robotSelection);
    t.op("LevelCardClicked", &LevelSelectionScript::LevelCardClicked)
        .op("LockClicked", &LevelSelectionScript::LockClicked)
        .op("watchVideoToPlay", &LevelSelectionScript::watchVideoToPlay)
        .op("ContractsButtonUp", &LevelSelectionScript::ContractsButtonUp)
        .op("BackToSimpleLevelsPressed", &LevelSelectionScript::BackToSimpleLevelsPressed)
        .op("backButtonPressed", &LevelSelectionScript::backButtonPressed)
        .op("startWatchVideoLevel", &LevelSelectionScript::startWatchVideoLevel);
});

namespace {
void click() {
    if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}
int levelsUnlocked() { return KeyValueStore::global().getInt(StoredKeys::LevelsUnlocked, StoredDefaults::LevelsUnlocked); }
void reloadGamePlay() {
    if (Engine* e = Engine::instance()) e->loadScene("GamePlay");
}
} // namespace

bool LevelSelectionScript::skipsRobotSelection(int level) { return LevelRules::of(level).skipsRobotSelection; }

// Awake, not start: the locks must be right on the very frame the screen first shows. The
// unlocked count only changes during a level, which always ends with a scene load.
void LevelSelectionScript::awake() { refreshCards(); }

// RobotSelectionHandler listens to the same event to pay out coins. Tying each subscription to its
// own screen being enabled keeps a video watched there from starting a level here.
void LevelSelectionScript::onEnable() {
    kits::AdService::RewardedVideoCompleted.subscribe(this, &LevelSelectionScript::startWatchVideoLevel);
}

void LevelSelectionScript::onDisable() {
    kits::AdService::RewardedVideoCompleted.unsubscribe(this, &LevelSelectionScript::startWatchVideoLevel);
}

void LevelSelectionScript::refreshCards() {
    GameObject* cards = levelCards.get();
    if (!cards) return;
    Transform& parent = cards->transform();
    // Every locked card shows its lock; only the next one offers the video, so the screen
    // reads as missions to play, not a wall of adverts.
    const int next = levelsUnlocked() + 1;
    for (size_t i = 0; i < parent.childCount(); ++i) {
        // Level numbers up to and including the stored count are open. With a count of 3, cards 0
        // to 3 lose their lock, card 4 shows both the lock and the video offer, and cards from 5
        // on show the lock alone.
        const bool locked = static_cast<int>(i) > levelsUnlocked();
        Transform& card = parent.getChild(i);
        if (card.childCount() > 0) card.getChild(0).gameObject().setActive(locked);
        if (card.childCount() > 1) card.getChild(1).gameObject().setActive(locked && static_cast<int>(i) == next);
    }
}

void LevelSelectionScript::LevelCardClicked(int levelNumber) {
    levelNo = levelNumber;
    // Every tap asks for the interstitial, locked or not.
    AdsUtility::showAd(5);
    click();
    // Only Regular levels are held back by the lock; a level of another kind goes on even when its
    // number is above the unlocked count.
    if (levelsUnlocked() < levelNo && LevelRules::of(levelNumber).kind == LevelKind::Regular) return;

    // Clears the flag that an earlier video-started level may have left set.
    GameConstants::isWatchVideoLevel = false;
    GameConstants::currentLevel = levelNo;
    if (skipsRobotSelection(levelNumber)) {
        gameObject().setActive(false);
        click();
        if (SoundManager* s = SoundManager::instance()) s->SetSelectionScreenMusic(false);
        // On the robot path PlayLevel is set later, by RobotSelectionHandler::SelectClicked.
        GameConstants::PlayLevel = true;
        reloadGamePlay();
    } else {
        setActive(robotSelection, true);
        gameObject().setActive(false);
    }
}

void LevelSelectionScript::LockClicked() { click(); }

void LevelSelectionScript::watchVideoToPlay(int value) {
    click();
    // The completion handler takes no level number, so the level must be stored before the video
    // is requested.
    levelNo = value;
    AdsUtility::showRewardedVideo();
}

void LevelSelectionScript::ContractsButtonUp() {
    click();
    CustomAnalytics::logDesignEvent("Contracts button pressed.");
    setActive(simpleLevels, false);
}

void LevelSelectionScript::BackToSimpleLevelsPressed() {
    click();
    setActive(simpleLevels, true);
}

void LevelSelectionScript::backButtonPressed() {
    click();
    // Goes to the same scene as playing does, but without setting PlayLevel.
    reloadGamePlay();
}

void LevelSelectionScript::startWatchVideoLevel() {
    GameConstants::isWatchVideoLevel = true;
    GameConstants::currentLevel = levelNo;
    setActive(robotSelection, true);
    gameObject().setActive(false);
}

} // namespace iw::game

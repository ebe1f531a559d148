/*
 * Drives the level selection of a freshly loaded GamePlay scene, by touches on named objects and
 * by direct calls to LevelSelectionScript. Results are read from the active screens,
 * GameConstants, the stored values and the journal's sound, ad and analytics entries. The tests go
 * through open(), which sets the unlocked count before the load and clears the journal after it,
 * so that later counts cover just the tested action. The ways out are the robot selection, a load
 * that starts the level at once, and a reload to the main menu; a rewarded video leads to the
 * robots once its reward arrives.
 */
#include "game/core/GameConstants.h"
#include "game/core/GameManager.h"
#include "game/core/StoredKeys.h"
#include "game/menus/LevelSelectionScript.h"
#include "game/services/AdsUtility.h"
#include "game/services/CustomAnalytics.h"
#include "game/ui/SoundManager.h"
#include "tests/game/SelectionScreens.h"
#include "kits/ads/RecordingAdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

class LevelSelection : public SelectionScreens {
protected:
    LevelSelection() { withMainMenu = true; }

    // A fresh "GamePlay" routed to the level selection, as after a level.
    void open(int levelsUnlocked) {
        // A negative count writes nothing, so whatever the store already holds stays in force. The
        // write comes before the load so that the screen starts with the new value.
        if (levelsUnlocked >= 0) KeyValueStore::global().setInt(StoredKeys::LevelsUnlocked, levelsUnlocked);
        GameConstants::TakeToSs = true;
        engine.loadSceneNow("GamePlay");
        frames(1);
        // Loading the scene makes journal entries and may count as a load itself; both are cleared
        // after the first frame so the tests can expect exact numbers.
        Journal::clear();
        loads = 0;
    }
    LevelSelectionScript& script() { return *object("/LevelSelection")->getComponent<LevelSelectionScript>(); }
    std::string card(int i) { return "/LevelSelection/Screen/SimpleLevels/LevelCards/Card" + std::to_string(i); }
    static int adCalls(const std::string& name) { return count("ads", "call", name); }
    int stored(const std::string& key, int def) { return KeyValueStore::global().getInt(key, def); }
};

// A stored count of n opens cards 0 to n. With 4 stored, cards 0 to 4 are open, card 5 is locked
// and offers the video, and cards 6 to 9 are locked without one. With 9 stored nothing is locked,
// so no card offers a video.
TEST_F(LevelSelection, LockOverlaysFollowLevelsUnlocked) {
    struct Case {
        const char* name;
        int stored; // -1: key absent
        int open;   // cards 0..open-1 open
    } cases[] = {
        {"empty store: only level 0", -1, 1},
        {"level 0 stored", 0, 1},
        {"four levels passed", 4, 5},
        {"every level open", 9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is emptied and the store reopened for each case, because a count left by
        // the case before would survive the -1 case and open too many cards.
        fs::remove_all(dir);
        KeyValueStore::open(dir);
        open(c.stored);
        ASSERT_TRUE(active("/LevelSelection"));
        for (int i = 0; i < 10; ++i) {
            const bool locked = i >= c.open;
            EXPECT_EQ(active(card(i) + "/Lock"), locked) << "card " << i;
            EXPECT_EQ(active(card(i) + "/WatchVideo"), i == c.open) << "only the next card offers the video: " << i;
        }
    }
}

// Calls the script directly, past the lock overlay that would catch a touch, so the script's own
// lock check is what stops a locked level. Open regular levels 2, 4 and 6 start at once, while the
// other open levels tested go through the robot selection.
TEST_F(LevelSelection, CardTapRoutesTheChosenLevel) {
    enum class Route { Nothing, Robots, GamePlay };
    struct Case {
        const char* name;
        int unlocked;
        int level;
        Route route;
    } cases[] = {
        {"locked card 5 opens nothing", 4, 5, Route::Nothing},
        {"locked card 6 opens nothing although it needs no robot", 4, 6, Route::Nothing},
        {"open card 3 goes to the robots", 4, 3, Route::Robots},
        {"card 0 on an empty store", -1, 0, Route::Robots},
        {"last regular level", 9, 9, Route::Robots},
        {"open card 2 starts at once", 4, 2, Route::GamePlay},
        {"open card 4 starts at once", 4, 4, Route::GamePlay},
        {"open card 6 starts at once", 9, 6, Route::GamePlay},
        {"special level 10 is never locked", -1, 10, Route::Robots},
        {"special level 15 is never locked", 0, 15, Route::Robots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.unlocked);
        // These values are static and outlive a scene load, so each case sets them anew. No case
        // taps level 1, so a currentLevel still at 1 afterwards shows that nothing was chosen.
        AdsUtility::ad_Counter = 0;
        AdsUtility::resetConsentGate(true);
        GameConstants::currentLevel = 1;
        GameConstants::currentRobot = 2;
        GameConstants::isWatchVideoLevel = true; // left over from a video level
        log::clearLines();

        script().LevelCardClicked(c.level);

        // The tapped number is recorded even when the card is locked, so levelNo alone does not
        // say that a level was chosen.
        EXPECT_EQ(script().levelNo, c.level);
        EXPECT_EQ(interstitials(), std::vector<int>{5}) << "every tap asks for the interstitial";
        // Starting at once plays the click twice; a locked card or the way to the robots plays it
        // once.
        EXPECT_EQ(cues("PlayButtonClickSound"), c.route == Route::GamePlay ? 2 : 1);
        EXPECT_EQ(GameConstants::currentLevel, c.route == Route::Nothing ? 1 : c.level);
        // The flag left from a video level is cleared when the tap leads somewhere; a locked card
        // leaves it as it was.
        EXPECT_EQ(GameConstants::isWatchVideoLevel, c.route == Route::Nothing);
        EXPECT_EQ(GameConstants::currentRobot, 2);
        EXPECT_EQ(active("/LevelSelection"), c.route == Route::Nothing);
        EXPECT_EQ(active("/RobotSelection"), c.route == Route::Robots);
        EXPECT_EQ(cues("SetSelectionScreenMusic", 0), c.route == Route::GamePlay ? 1 : 0);
        EXPECT_EQ(GameConstants::PlayLevel, c.route == Route::GamePlay);
        frames(1);
        // PlayLevel and the screens are already settled right after the tap, but the load is
        // counted only after one more frame has run.
        EXPECT_EQ(loads, c.route == Route::GamePlay ? 1 : 0);
        if (c.route == Route::GamePlay) {
            EXPECT_TRUE(logged("starting level " + std::to_string(c.level)));
        }
    }
}

// A touch on a locked card lands on its overlay: it clicks but asks for no interstitial, unlike a
// direct LevelCardClicked on a locked level. The second touch shows that an open card beside it
// still reacts.
TEST_F(LevelSelection, TappingALockedCardHitsOnlyTheLock) {
    open(4);
    touch(card(5));
    EXPECT_EQ(cues("PlayButtonClickSound"), 1);
    EXPECT_TRUE(interstitials().empty());
    EXPECT_TRUE(active("/LevelSelection"));
    EXPECT_FALSE(active("/RobotSelection"));

    touch(card(3));
    EXPECT_FALSE(active("/LevelSelection"));
    EXPECT_TRUE(active("/RobotSelection"));
    EXPECT_EQ(GameConstants::currentLevel, 3);
}

TEST_F(LevelSelection, VideoOnALockedCardOpensTheRobotsForThatLevelOnce) {
    // Levels 2, 4 and 6 skip the robot selection when tapped, but not when opened by a video.
    for (int level : {7, 4, 2}) {
        SCOPED_TRACE(level);
        // Storing level - 1 makes this card the first locked one, the only kind that offers a
        // video: for level 7, 6 is stored and cards 0 to 6 are open.
        open(level - 1);
        KeyValueStore::global().setInt(StoredKeys::coins, 40);
        touch(card(level) + "/WatchVideo");
        EXPECT_EQ(cues("PlayButtonClickSound"), 1);
        EXPECT_EQ(adCalls("showRewardedVideo"), 1);
        EXPECT_TRUE(active("/LevelSelection")) << "nothing opens before the video ends";

        // The reward arrives only when the test delivers it, which lets the state before and after
        // be checked separately.
        ads->completeRewardedVideo();
        EXPECT_EQ(GameConstants::currentLevel, level);
        EXPECT_TRUE(GameConstants::isWatchVideoLevel);
        EXPECT_FALSE(GameConstants::PlayLevel);
        EXPECT_FALSE(active("/LevelSelection"));
        EXPECT_TRUE(active("/RobotSelection"));
        // The video opens the level for this visit without raising the stored unlock count.
        EXPECT_EQ(stored(StoredKeys::LevelsUnlocked, 0), level - 1);
        EXPECT_EQ(stored(StoredKeys::coins, 0), 40) << "the robot selection opened by the video must not pay for it too";
        // A level started at once would load on this frame, so running it proves that 4 and 2
        // really stopped at the robots.
        frames(1);
        EXPECT_EQ(loads, 0);
    }
}

TEST_F(LevelSelection, NoVideoAvailableShowsTheToastAndOpensNothing) {
    open(0);
    ads->rewardedAvailable = false;
    script().watchVideoToPlay(7);
    // The level is noted before it is known whether a video can be shown; with none available, the
    // toast is the only ad call of the two checked here.
    EXPECT_EQ(script().levelNo, 7);
    EXPECT_EQ(adCalls("showToast"), 1);
    EXPECT_EQ(adCalls("showRewardedVideo"), 0);
    EXPECT_TRUE(active("/LevelSelection"));
    EXPECT_FALSE(active("/RobotSelection"));
    EXPECT_FALSE(GameConstants::isWatchVideoLevel);
}

// The video for level 8 is still pending when level 3 is chosen. A reward arriving after the
// selection screen has closed must not be taken as the answer to that request, or currentLevel
// would jump from 3 to 8 and the video flag would be set.
TEST_F(LevelSelection, VideoRewardOnlyWhileTheScreenIsEnabled) {
    open(4);
    script().watchVideoToPlay(8); // offered, then the player taps an open card instead
    script().LevelCardClicked(3);
    ASSERT_TRUE(active("/RobotSelection"));
    ads->completeRewardedVideo(); // the robot screen's own coin video
    EXPECT_EQ(GameConstants::currentLevel, 3);
    EXPECT_FALSE(GameConstants::isWatchVideoLevel);
    EXPECT_TRUE(active("/RobotSelection"));
    EXPECT_FALSE(active("/LevelSelection"));
}

TEST_F(LevelSelection, ContractsViewSwapsWithTheMissionCards) {
    open(-1);
    const std::string simple = "/LevelSelection/Screen/SimpleLevels", contracts = "/LevelSelection/Screen/ContractsView";
    EXPECT_TRUE(active(simple));
    EXPECT_FALSE(active(contracts));

    touch(simple + "/ContractsButton");
    frames(1);
    EXPECT_FALSE(active(simple));
    EXPECT_TRUE(active(contracts));
    // Asserted, not merely expected, because the next line reads entry 0.
    ASSERT_EQ(Journal::channel("analytics").size(), 1u);
    EXPECT_EQ(Journal::channel("analytics")[0]["event"], CustomAnalytics::underscored("Contracts button pressed."));

    touch(contracts + "/MissionsButton");
    frames(1);
    EXPECT_TRUE(active(simple));
    EXPECT_FALSE(active(contracts));
    EXPECT_EQ(cues("PlayButtonClickSound"), 2);

    // A contract card passes its level number and is open on an empty store.
    touch(simple + "/ContractsButton");
    frames(1);
    touch(contracts + "/Cards/Contract7");
    // The contract's number differs from its level number: card 7 carries level 17.
    EXPECT_EQ(GameConstants::currentLevel, 17);
    EXPECT_TRUE(active("/RobotSelection"));
}

TEST_F(LevelSelection, BackButtonReloadsToTheMainMenu) {
    open(2);
    touch("/LevelSelection/Screen/BackButton");
    EXPECT_EQ(cues("PlayButtonClickSound"), 1);
    frames(1);
    // The touch only asks for the reload; it is counted after the following frame, and the new
    // scene then shows the main menu instead of this screen.
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(active("/MainMenu"));
    EXPECT_FALSE(active("/LevelSelection"));
}

} // namespace
} // namespace iw::game

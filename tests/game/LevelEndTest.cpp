/*
 * Drives the dialog at the end of a level through its buttons and a rewarded video, and checks
 * what it leaves behind: the current level, the routing flags, the stored unlock, the time scale
 * and the events raised. The fixture supplies an empty scene, a recording ad service and a
 * temporary store, and counts the next and restart events. A video pays only after the dialog has
 * asked for one, so the order of request and completion matters.
 */
#include "game/core/GameConstants.h"
#include "game/ui/LevelEndHandler.h"
#include "kits/ads/RecordingAdService.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

class LevelEnd : public ::testing::Test {
protected:
    LevelEnd() {
        Time::reset();
        Journal::clear();
        GameConstants::resetForTests();
        auto rec = std::make_unique<kits::RecordingAdService>();
        // A rewarded video is on offer from the start, so WatchVideoClicked() has something to
        // request. The tests then raise the completion event themselves.
        rec->rewardedAvailable = true;
        kits::AdService::setCurrent(std::move(rec));
        dir = fs::temp_directory_path() / ("iw-levelend-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        KeyValueStore::open(dir);
        engine.setSceneBuilder([](Scene&, const std::string&) {});
        handler = engine.loadSceneNow("GamePlay").createObject("EndDialog")->addComponent<LevelEndHandler>();
        LevelEndHandler::OnNextPressed.subscribe(this, [this] { ++nexts; });
        LevelEndHandler::OnRestartPressed.subscribe(this, [this] { ++restarts; });
        Time::setTimeScale(0.3f); // the slow motion a shooting level ends in
    }
    ~LevelEnd() override {
        // The events are static and their callbacks hold this fixture, so they must be dropped
        // before it is destroyed.
        LevelEndHandler::OnNextPressed.unsubscribe(this);
        LevelEndHandler::OnRestartPressed.unsubscribe(this);
        kits::AdService::setCurrent(nullptr);
        GameConstants::resetForTests();
        fs::remove_all(dir);
    }
    fs::path dir;
    Engine engine;
    LevelEndHandler* handler = nullptr;
    int nexts = 0, restarts = 0;
};

TEST_F(LevelEnd, ButtonsSetTheRoutingFlags) {
    struct Row {
        const char* button;
        int level;
        bool videoLevel;
        int levelAfter;
        bool playLevel, takeToSs, takeToMm;
        int nexts, restarts;
    };
    // Next adds one to the level except on 9 and 19, which stay as they are. After a watch-video
    // level it still adds one (7 to 8) but sets takeToMm in place of PlayLevel and TakeToSs. Home
    // and restart raise the same restart event; only PlayLevel tells them apart.
    const Row rows[] = {
        {"next", 4, false, 5, true, true, false, 1, 0},
        {"next", 9, false, 9, true, true, false, 1, 0},
        {"next", 12, false, 13, true, true, false, 1, 0},
        {"next", 19, false, 19, true, true, false, 1, 0}, // the last level has no next one
        {"next", 7, true, 8, false, false, true, 1, 0},
        {"home", 4, false, 4, false, false, false, 0, 1},
        {"restart", 4, false, 4, true, false, false, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.button) + " on level " + std::to_string(r.level));
        GameConstants::resetForTests();
        GameConstants::currentLevel = r.level;
        GameConstants::isWatchVideoLevel = r.videoLevel;
        // Slow motion is set again for each row, since the previous row's click has already put
        // the scale back to 1.
        Time::setTimeScale(0.3f);
        nexts = restarts = 0;
        Journal::clear();
        const std::string b = r.button;
        if (b == "next") handler->NextClicked();
        else if (b == "home") handler->HomeClicked();
        else handler->RestartClicked();
        EXPECT_EQ(GameConstants::currentLevel, r.levelAfter);
        EXPECT_EQ(GameConstants::PlayLevel, r.playLevel);
        EXPECT_EQ(GameConstants::TakeToSs, r.takeToSs);
        EXPECT_EQ(GameConstants::takeToMm, r.takeToMm);
        EXPECT_FALSE(GameConstants::isWatchVideoLevel);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
        EXPECT_EQ(nexts, r.nexts);
        EXPECT_EQ(restarts, r.restarts);
    }
}

TEST_F(LevelEnd, VideoCompletedUnlocksOnlyTheLevelAfterTheLastUnlocked) {
    struct Row {
        int level, stored, storedAfter;
    };
    // The stored number rises only when the level played equals it: 3 with 3 stored gives 4, but 3
    // with 6 stored keeps 6. Level 9 does not unlock level 10 this way, so 9 stays 9.
    for (const Row& r : {Row{3, 3, 4}, Row{3, 6, 6}, Row{9, 9, 9}, Row{0, 0, 1}}) {
        SCOPED_TRACE(r.level);
        KeyValueStore::global().setInt("LevelsUnlocked", r.stored);
        GameConstants::resetForTests();
        GameConstants::currentLevel = r.level;
        nexts = 0;
        handler->VideoCompleted();
        EXPECT_EQ(KeyValueStore::global().getInt("LevelsUnlocked", -1), r.storedAfter);
        EXPECT_EQ(nexts, 1) << "then as next";
        EXPECT_TRUE(GameConstants::TakeToSs);
    }
}

// Only the video this dialog asked for pays, and only once.
TEST_F(LevelEnd, WatchedVideoPaysOnceAndOnlyWhenRequested) {
    // Level and stored unlock are both 2, so a paid video shows in both as 3. A second payment
    // would show in the count of nexts.
    KeyValueStore::global().setInt("LevelsUnlocked", 2);
    GameConstants::currentLevel = 2;
    kits::AdService::RewardedVideoCompleted.raise();
    EXPECT_EQ(nexts, 0) << "no request, no reward";
    handler->WatchVideoClicked();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(nexts, 0);
    kits::AdService::RewardedVideoCompleted.raise();
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(KeyValueStore::global().getInt("LevelsUnlocked", -1), 3);
    EXPECT_EQ(GameConstants::currentLevel, 3);
    kits::AdService::RewardedVideoCompleted.raise();
    EXPECT_EQ(nexts, 1);
    // A dialog that goes away stops waiting.
    handler->WatchVideoClicked();
    // The request made just before is still open here, so the completion that follows would pay if
    // the inactive dialog were still listening.
    handler->gameObject().setActive(false);
    kits::AdService::RewardedVideoCompleted.raise();
    EXPECT_EQ(nexts, 1);
}

} // namespace
} // namespace iw::game

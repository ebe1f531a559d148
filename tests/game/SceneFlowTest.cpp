/*
 * Checks which screen opens after a load, which adverts and sounds go with it, and when timed
 * objects appear. The routing tests set static flags in GameConstants, load a "GamePlay" scene
 * built in code, then read which objects are awake and what Journal recorded. Delays are checked
 * by stepping the engine to just before and just after the expected moment. The splash, overlay
 * and backdrop tests build small scenes of their own, wiring each component on an inactive object
 * before waking it.
 */
#include "game/core/GameConstants.h"
#include "game/core/GameManager.h"
#include "game/core/LoadingHandler.h"
#include "game/core/MainMenuLive.h"
#include "game/core/SplashVideo.h"
#include "game/services/AdsUtility.h"
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"
#include "kits/ads/RecordingAdService.h"
#include "kits/analytics/AnalyticsSink.h"
#include "kits/motorbike/BikeFollowCamera.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Image.h"
#include "engine/video/VideoPlayer.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

// A "GamePlay" scene with every object the scene flow touches, built in code.
class SceneFlow : public GameTest {
protected:
    // The advert counter and the consent gate are static, so both are put back for each test. With
    // the gate open, requests reach the recording service at once and can be counted.
    SceneFlow() {
        AdsUtility::ad_Counter = 0;
        AdsUtility::resetConsentGate(true);
        useRecordingAds();
        useRecordingAnalytics();
        engine.setSceneBuilder([this](Scene& s, const std::string& name) {
            if (name == "GamePlay") build(s);
        });
    }

    // GameManager sits on an inactive object until the last line, because activating it starts the
    // routing. A reference filled in after that would come too late for this load.
    void build(Scene& s) {
        s.createObject("SoundManager")->addComponent<SoundManager>();
        auto inactive = [&](const char* name, GameObject* parent = nullptr) {
            GameObject* o = s.createObject(name, parent);
            o->setActive(false);
            return o;
        };
        GameObject* character = s.createObject("Character");
        // Creation order matters: these become children 0 to 3, the numbering used in
        // LevelGroupsWakeTheirBodies. Extra keeps CutScene at place 3 and must itself stay asleep.
        for (const char* c : {"Flight", "BikeStart", "Extra", "CutScene"}) inactive(c, character);
        GameObject* hud = inactive("HUD");
        GameObject* bikecam = inactive("BikeCam");
        bikecam->addComponent<kits::BikeFollowCamera>();
        GameObject* jet = s.createObject("JetControls", hud);
        GameObject* m = inactive("GameManager");
        auto* g = m->addComponent<GameManager>();
        g->mainMenu = inactive("MainMenu");
        g->ssDetails = {inactive("SelectionScreen"), inactive("SelectionCamera")};
        g->levelHandler = inactive("LevelHandler");
        g->gpManager = inactive("GamePlayManager");
        g->gpUiManager = hud;
        g->Environment = inactive("Environment");
        g->character = character;
        g->npcManager = inactive("NpcManager");
        g->mainCam = s.createObject("MainCamera");
        g->robotControls = inactive("RobotControls", hud);
        g->jetControls = jet;
        g->convertToJetButton = inactive("ConvertToJet", hud);
        g->bike = inactive("Bike");
        g->bikecam = bikecam;
        g->robot = inactive("Robot");
        m->setActive(true); // routes now, as a freshly loaded scene does
    }

    // A missing object fails the test with its path instead of passing as inactive. An object that
    // is on under a sleeping parent, such as HUD, counts as inactive.
    bool active(const std::string& path) {
        GameObject* o = engine.scene().find(path, true);
        EXPECT_NE(o, nullptr) << path;
        return o && o->activeInHierarchy();
    }
    GameManager& manager() { return *engine.scene().find("/GameManager")->getComponent<GameManager>(); }
    // Entries on one channel carry different keys, such as placement or position, so the key is
    // looked for before its value is compared.
    static int count(const char* channel, const std::string& key, const std::string& value) {
        int n = 0;
        for (const auto& e : Journal::channel(channel))
            if (e.contains(key) && e[key] == value) ++n;
        return n;
    }
    static int interstitials() { return count("ads", "call", "showInterstitial"); }
    // Clearing first limits the counts to this load. The flags and the advert counter are left
    // alone, so a test can follow one run over several loads.
    void load() {
        Journal::clear();
        engine.loadSceneNow("GamePlay");
    }

};

// Every row of the routing table: the flags a caller sets, then what the fresh scene opens.
TEST_F(SceneFlow, TypicalTransitions) {
    enum Opens { Menu, Selection, Level };
    struct Row {
        const char* action;
        int level;
        bool playLevel, takeToSs, takeToMm;
        Opens opens;
        bool advert;
    };
    // The rows form one run of the game, and the first must stay first because only the first main
    // menu comes without an advert. Two rows settle conflicts: takeToSs and takeToMm each win over
    // playLevel when set together with it.
    const Row rows[] = {
        {"first start after the splash", 0, false, false, false, Menu, false},
        {"level card of level 4", 4, true, false, false, Level, false},
        {"robot chosen", 3, true, false, false, Level, false},
        {"back from the level selection", 3, false, false, false, Menu, true},
        {"next on the level-end screen", 4, true, true, false, Selection, false},
        {"next after a rewarded-video level", 5, false, false, true, Menu, true},
        {"restart", 5, true, false, false, Level, false},
        {"home on the level-end screen", 5, false, false, false, Menu, true},
        {"play and main menu both asked", 1, true, false, true, Menu, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action);
        GameConstants::currentLevel = r.level;
        GameConstants::PlayLevel = r.playLevel;
        GameConstants::TakeToSs = r.takeToSs;
        GameConstants::takeToMm = r.takeToMm;
        load();
        EXPECT_EQ(active("/MainMenu"), r.opens == Menu);
        EXPECT_EQ(active("/SelectionScreen") && active("/SelectionCamera"), r.opens == Selection);
        EXPECT_EQ(active("/LevelHandler"), r.opens == Level);
        EXPECT_EQ(active("/Environment"), r.opens == Level);
        EXPECT_EQ(interstitials(), r.advert ? 1 : 0);
        // Consumed flags are cleared, so a reload without new ones opens the main menu; the
        // main menu consumes only takeToMm.
        EXPECT_EQ(GameConstants::PlayLevel, r.opens == Menu && r.playLevel);
        EXPECT_FALSE(GameConstants::TakeToSs);
        EXPECT_FALSE(GameConstants::takeToMm);
        EXPECT_TRUE(GameConstants::gameJustStarted || r.opens != Menu);
        // Every routing ends by moving the banner to the top.
        const auto& ads = Journal::channel("ads");
        // Stops the test when there are fewer than two entries, since the unsigned size() - 2
        // below would wrap round to a huge index.
        ASSERT_GE(ads.size(), 2u);
        EXPECT_EQ(ads[ads.size() - 2]["call"], "hideBanner");
        EXPECT_EQ(ads.back()["call"], "showBanner");
        EXPECT_EQ(ads.back()["position"], 0);
    }
}

// With both flags set, the selection must win over the level. The event name is the logged text
// with its spaces turned into underscores, hence the leading one.
TEST_F(SceneFlow, LevelSelectionLogsAndSwitchesTheMusic) {
    GameConstants::TakeToSs = true;
    GameConstants::PlayLevel = true;
    load();
    EXPECT_EQ(count("analytics", "event", "_Back_To_Level_Selection_Screen."), 1);
    EXPECT_EQ(count("sound", "cue", "SetSelectionScreenMusic"), 1);
    EXPECT_FALSE(active("/MainMenu"));
}

// Without flags each load opens the main menu. The journal is cleared per load, so the third count
// is 1 and not 2: each later menu brings its own advert.
TEST_F(SceneFlow, OnlyTheFirstMainMenuOfARunGoesWithoutAdvert) {
    load();
    EXPECT_EQ(interstitials(), 0);
    load();
    EXPECT_EQ(interstitials(), 1);
    load();
    EXPECT_EQ(interstitials(), 1);
}

TEST_F(SceneFlow, LevelGroupsWakeTheirBodies) {
    struct Row {
        int level;
        bool child0, child1, child3, mainCam, robot, npc;
    };
    // Flight levels wake child 0, and level 9 also child 3. Levels 11 and 12 wake child 1, while 0
    // and 17 wake the robot and the NPCs. MainCamera starts switched on in build(), so false in
    // its column means the flight levels turn it off.
    const Row rows[] = {
        {2, true, false, false, false, false, false}, {4, true, false, false, false, false, false},
        {6, true, false, false, false, false, false}, {9, true, false, true, false, false, false},
        {11, false, true, false, true, false, false}, {12, false, true, false, true, false, false},
        {0, false, false, false, true, true, true},   {17, false, false, false, true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        GameConstants::currentLevel = r.level;
        GameConstants::PlayLevel = true;
        load();
        EXPECT_EQ(active("/Character/Flight"), r.child0);
        EXPECT_EQ(active("/Character/BikeStart"), r.child1);
        EXPECT_FALSE(active("/Character/Extra"));
        EXPECT_EQ(active("/Character/CutScene"), r.child3);
        EXPECT_EQ(active("/MainCamera"), r.mainCam);
        EXPECT_EQ(active("/Robot"), r.robot);
        EXPECT_EQ(active("/NpcManager"), r.npc);
        EXPECT_TRUE(active("/HUD"));
        EXPECT_TRUE(active("/GamePlayManager"));
    }
}

// Level 11 shows the bike during the load, 12 and 13 about eleven seconds later. The two waits
// look at 10.9 and 11.1 seconds, one on each side of that moment.
TEST_F(SceneFlow, BikeComesAtOnceOnlyInLevelEleven) {
    for (int level : {11, 12, 13}) {
        SCOPED_TRACE(level);
        GameConstants::currentLevel = level;
        GameConstants::PlayLevel = true;
        load();
        const bool atOnce = level == 11;
        EXPECT_EQ(active("/Bike"), atOnce);
        seconds(10.9);
        EXPECT_EQ(active("/Bike") && active("/BikeCam"), atOnce);
        seconds(0.2);
        EXPECT_TRUE(active("/Bike"));
        EXPECT_TRUE(active("/BikeCam"));
        auto* follow = engine.scene().find("/BikeCam", true)->getComponent<kits::BikeFollowCamera>();
        EXPECT_EQ(follow->target.get(), engine.scene().find("/Bike", true));
    }
}

// The looks fall at 11.9 and 12.1 seconds. The jet controls stay up until the robot controls and
// the convert button take their place.
TEST_F(SceneFlow, RobotControlsComeAfterTwelveSeconds) {
    GameConstants::currentLevel = 0;
    GameConstants::PlayLevel = true;
    load();
    seconds(11.9);
    EXPECT_FALSE(active("/HUD/RobotControls"));
    EXPECT_TRUE(active("/HUD/JetControls"));
    seconds(0.2);
    EXPECT_TRUE(active("/HUD/RobotControls"));
    EXPECT_TRUE(active("/HUD/ConvertToJet"));
    EXPECT_FALSE(active("/HUD/JetControls"));
}

// Despite the method's name the wait is two seconds, looked at after 1.9 and 2.1. The load has no
// flags, so no level start could have woken the cut scene instead.
TEST_F(SceneFlow, OneSecondTakeShowsTheCutSceneRootAfterTwoSeconds) {
    load();
    manager().onesecondtake();
    seconds(1.9);
    EXPECT_FALSE(active("/Character/CutScene"));
    seconds(0.2);
    EXPECT_TRUE(active("/Character/CutScene"));
}

class SceneFlowGroups : public GameTest {};

TEST_F(SceneFlowGroups, LevelNumbersToGroups) {
    using G = GameManager::Group;
    // The range runs past the special numbers on both sides. Levels 10 and 14 lie just outside the
    // bike levels and fall to Robot, as do 3, 5, 7 and 8 between the flight levels.
    for (int n = 0; n < 20; ++n) {
        const G want = (n == 2 || n == 4 || n == 6 || n == 9) ? G::Flight : (n >= 11 && n <= 13) ? G::Bike : G::Robot;
        EXPECT_EQ(GameManager::groupOf(n), want) << n;
    }
}

// The splash scene: video, then 0.1 s later the loading image and the background load.
class Splash : public GameTest {
protected:
    Splash() {
        engine.setSceneBuilder([this](Scene& s, const std::string& name) {
            // The name is noted before the early return, so "GamePlay" counts as loaded although
            // its scene stays empty here.
            built.push_back(name);
            if (name != "Splash") return;
            GameObject* loading = s.createObject("Loading");
            loading->setActive(false);
            GameObject* o = s.createObject("Video");
            o->setActive(false);
            o->addComponent<VideoPlayer>();
            auto* splash = o->addComponent<SplashVideo>();
            splash->dummyloading = loading;
            o->setActive(true);
        });
        engine.loadSceneNow("Splash");
    }
    bool loadingShown() {
        GameObject* o = engine.scene().find("/Loading", true);
        return o && o->activeSelf();
    }
    std::vector<std::string> built;
};

TEST_F(Splash, ATouchEndsTheVideoAndTheGameLoadsAfterATenthOfASecond) {
    frames(10);
    auto* player = engine.scene().find("/Video")->getComponent<VideoPlayer>();
    ASSERT_TRUE(player->isPlaying()) << "the generated splash video should be found";
    EXPECT_EQ(player->url, SplashVideo::kVideo);
    VideoPlayer::screenTouched();
    EXPECT_FALSE(player->isPlaying());
    // Frames until the loading image shows, then until the main scene replaces the splash.
    int shownAt = -1, loadedAt = -1;
    // Frames are counted from the touch. At 60 a second, 0.1 s is 6 frames, and 7 leaves room for
    // rounding. If the scene changes before the image was seen, shownAt stays -1 and the checks
    // below fail.
    for (int f = 1; f <= 30 && loadedAt < 0; ++f) {
        frames(1);
        if (built.back() == "GamePlay") loadedAt = f;
        else if (shownAt < 0 && loadingShown()) shownAt = f;
    }
    EXPECT_GE(shownAt, 6) << "not before 0.1 s";
    EXPECT_LE(shownAt, 7);
    EXPECT_GT(loadedAt, shownAt);
    EXPECT_LE(loadedAt, shownAt + 2);
}

TEST_F(Splash, WithoutTouchTheVideoPlaysToItsEnd) {
    frames(1);
    auto* player = engine.scene().find("/Video")->getComponent<VideoPlayer>();
    const double length = player->duration();
    // Keeps the frame count below positive: 0.5 s would give 30 - 10 = 20 frames. The 40 frames
    // after that cover the last ten or so of the video, the 0.1 s wait and the load.
    ASSERT_GT(length, 0.5);
    frames(static_cast<int>(length * 60) - 10);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(loadingShown());
    frames(40);
    EXPECT_EQ(built.back(), "GamePlay");
}

class LoadingOverlay : public GameTest {};

// The loading overlay fades in steps at least 0.05 s apart and stops at zero.
TEST_F(LoadingOverlay, FadesOutInStepsAndStops) {
    struct Row {
        float step;
        int steps;
    };
    // From an alpha of 1, steps of 0.25 reach zero in four. Steps of 0.3 leave 0.7, 0.4 and 0.1,
    // and the fourth stops at zero instead of -0.2. Zero or less could never fade by subtraction,
    // so one step clears the layer.
    for (const Row& r : {Row{0.25f, 4}, Row{0.3f, 4}, Row{0.0f, 1}, Row{-1.0f, 1}}) {
        SCOPED_TRACE(r.step);
        // Time is shared between engines, so it restarts before each row gets its own engine,
        // which hides the fixture's.
        Time::reset();
        Engine engine;
        engine.setSceneBuilder([](Scene&, const std::string&) {});
        Scene& s = engine.loadSceneNow("fade");
        GameObject* o = s.createObject("Overlay");
        o->setActive(false);
        auto* image = o->addComponent<ui::Image>();
        auto* fade = o->addComponent<LoadingHandler>();
        fade->LoadingLayer = image;
        fade->alphaDecreaseAmount = r.step;
        o->setActive(true);
        std::vector<double> changes;
        float last = image->color.a;
        // One second is ample for four steps, and the frames left over show that no further change
        // follows once alpha is zero.
        for (int f = 0; f < 60; ++f) {
            engine.frame(1.0 / 60);
            if (image->color.a != last) changes.push_back(Time::time());
            EXPECT_LE(image->color.a, last);
            last = image->color.a;
        }
        EXPECT_FLOAT_EQ(image->color.a, 0.0f);
        EXPECT_FLOAT_EQ(image->color.r, 1.0f) << "the other channels stay";
        ASSERT_EQ(static_cast<int>(changes.size()), r.steps);
        for (size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i] - changes[i - 1], 0.05 - 1e-6);
    }
}

class MenuBackdrop : public GameTest {};

// One clock runs through the whole shot: the camera comes on between 0.25 and 0.35 s, the fade is
// gone by 1.35 s, and the car's roll goes from 25 degrees to zero after that, by 4.4 s.
TEST_F(MenuBackdrop, ShotTimelineAndTheCityStaysOn) {
    engine.setSceneBuilder([](Scene&, const std::string&) {});
    Scene& s = engine.loadSceneNow("menu");
    GameObject* env = s.createObject("Environment");
    env->setActive(false);
    GameObject* car = s.createObject("FlyingCar");
    car->setActive(false);
    car->transform().setLocalEulerAngles({10, 40, 25});
    GameObject* cam = s.createObject("Cam");
    cam->setActive(false);
    GameObject* fade = s.createObject("FadeIn");
    GameObject* o = s.createObject("Backdrop");
    o->setActive(false);
    auto* live = o->addComponent<MainMenuLive>();
    live->env = env;
    live->flyingcar = car;
    live->flyingcarcam = cam;
    live->fadein = fade;
    o->setActive(true);
    EXPECT_TRUE(env->activeSelf()) << "on creation";
    // Steps to an absolute time, so calls must come in rising order. The small allowance keeps
    // rounding from adding a frame.
    auto at = [&](double t) {
        while (Time::time() < t - 1e-6) engine.frame(1.0 / 60);
    };
    engine.frame(1.0 / 60);
    EXPECT_TRUE(car->activeSelf());
    EXPECT_FALSE(cam->activeSelf());
    at(0.25);
    EXPECT_FALSE(cam->activeSelf());
    at(0.35);
    EXPECT_TRUE(cam->activeSelf());
    EXPECT_TRUE(fade->activeSelf());
    at(1.35);
    EXPECT_FALSE(fade->activeSelf());
    EXPECT_NEAR(car->transform().localEulerAngles().z, 25.0f, 0.01f);
    at(4.4);
    const glm::vec3 e = car->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 10.0f, 0.01f);
    EXPECT_NEAR(e.y, 40.0f, 0.01f);
    EXPECT_NEAR(e.z, 0.0f, 0.01f);
    // The city is switched off by hand first; otherwise the last check would hold even if
    // disabling the backdrop did nothing.
    env->setActive(false);
    o->setActive(false);
    EXPECT_TRUE(env->activeSelf()) << "disabling the backdrop brings the city back";
}

} // namespace
} // namespace iw::game

#pragma once
#include "game/core/GameConstants.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/menus/DailyRewardManager.h"
#include "game/services/AdsUtility.h"

#include "engine/data/Assets.h"
#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/OpenUrl.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/data/SceneLoader.h"
#include "engine/store/KeyValueStore.h"
#include "kits/ads/RecordingAdService.h"
#include "kits/analytics/AnalyticsSink.h"
#include "kits/enemy/EnemyAI.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace iw::game {

// Everything process-wide a game test may change, put back to the start state on the way in and
// on the way out: clock and time scale, input, journal, random numbers, GameConstants, the
// daily-reward clock, the advert and analytics back ends ("none" unless the test asks for the
// recording ones), the consent gate, the URL opener, the gameplay manager's instance, the
// enemies' hold, and the store, opened in a fresh folder so no test writes to a real data
// folder or sees another's values. A fixture lists it as its first base, so it is built before
// the fixture's engine and taken down after it.
class GameState {
protected:
    GameState() : dir(std::filesystem::temp_directory_path() / ("iw-game-" + std::to_string(::getpid()))) {
        reset();
        std::filesystem::remove_all(dir);
        KeyValueStore::open(dir);
    }
    ~GameState() {
        reset();
        std::filesystem::remove_all(dir);
    }
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // The recording back ends, for tests that read the "ads" and "analytics" journals.
    kits::RecordingAdService& useRecordingAds() {
        auto service = std::make_unique<kits::RecordingAdService>();
        kits::RecordingAdService& ads = *service;
        kits::AdService::setCurrent(std::move(service));
        return ads;
    }
    static void useRecordingAnalytics() { kits::AnalyticsSink::setCurrent(kits::AnalyticsSink::make("recording", "")); }

    // Journal entries of a channel whose `key` is `value` (`on` picks the switched cues).
    static int count(const std::string& channel, const std::string& key, const std::string& value) {
        int n = 0;
        for (const auto& e : Journal::channel(channel)) n += e.value(key, "") == value;
        return n;
    }
    static int cues(const std::string& name) { return count("sound", "cue", name); }
    static int cues(const std::string& name, bool on) {
        int n = 0;
        for (const auto& e : Journal::channel("sound")) n += e.value("cue", "") == name && e.value("on", !on) == on;
        return n;
    }
    // The `key` of every entry of a channel, in order.
    static std::vector<std::string> entries(const std::string& channel, const std::string& key) {
        std::vector<std::string> out;
        for (const auto& e : Journal::channel(channel)) out.push_back(e.value(key, ""));
        return out;
    }

    // The placements of the interstitials requested, in order.
    static std::vector<int> interstitials() {
        std::vector<int> out;
        for (const auto& e : Journal::channel("ads"))
            if (e.value("call", "") == "showInterstitial") out.push_back(e["placement"]);
        return out;
    }
    // How many log lines of the run contain `text`.
    static int logged(const std::string& text) {
        const auto& lines = log::lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    const std::filesystem::path dir; // the store's folder, fresh for each test

private:
    static void reset() {
        Time::reset();
        Input::reset();
        Journal::clear();
        Random::seed(1);
        GameConstants::resetForTests();
        DailyRewardManager::resetForTests();
        kits::AdService::setCurrent(nullptr);
        kits::AnalyticsSink::setCurrent(nullptr);
        AdsUtility::resetConsentGate(false);
        setUrlOpener(nullptr);
        GamePlayManager::instance.reset();
        kits::EnemyAI::setAllHoldFire(false);
    }
};

// The fixture of every game test: the state above around an engine with a scene loaded
// (`engine`, `scene`; a test may load its own) and the fixed-step `frames(n)` / `seconds(s)`.
class GameTest : protected GameState, public test::EngineTest {};

// The same with the physics world added to the engine, and the physics fixture's `box`, `body`,
// `ground` and `steps`, for tests built on bodies and triggers.
class GamePhysicsTest : protected GameState, public test::PhysicsTest {
protected:
    // The game's city file on its own, in a scene of its own; waking /Environment builds the
    // city, as in a level. Returns /Environment.
    GameObject* loadShippedCity() {
        Assets::setRoot(IRONWING_ASSET_DIR);
        engine.setSceneBuilder([](Scene& s, const std::string&) {
            SceneLoader::loadText(s, R"({"objects": [{"include": "scenes/gameplay/city.json"}]})", "city-test.json");
        });
        scene = &engine.loadSceneNow("city");
        GameObject* env = scene->find("/Environment", true);
        env->setActive(true);
        return env;
    }
};

} // namespace iw::game

/*
 * Checks that a recorded attempt, fed back into the game, ends in the same state as the original.
 * The run tests play a script in one data folder, pick up the replay it left there, run that in a
 * second folder and compare the two state dumps with the clock-dependent fields removed. The
 * remaining tests drive the recorder and the replay format without running the game: how many
 * files are kept, and which broken files are refused. Game constants and the journal are shared by
 * the whole process, so the tests reset what they depend on between runs.
 */
#include "app/GameApp.h"
#include "HeadlessRun.h"
#include "app/Replay.h"
#include "engine/core/Journal.h"
#include "engine/core/Scene.h"
#include "game/core/GameConstants.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace iw::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class ReplayRun : public ::testing::Test {
protected:
    ReplayRun() {
        // The process id and the test's name together keep tests that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() /
              ("iw-replay-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~ReplayRun() override {
        fs::remove_all(dir);
        game::GameConstants::resetForTests();
    }
    // Each name gets its own data folder, so a replay cannot read the store the played run saved.
    // The dump goes beside that folder, not into it.
    Options options(const std::string& name) const {
        Options o = headlessRun(dir / name);
        o.ads = "none";
        o.dumpStateFile = (dir / (name + ".json")).string();
        return o;
    }
    static json read(const std::string& path) {
        std::ifstream f(path);
        return json::parse(f);
    }
    fs::path dir;
};

// The parts of a dump that read the wall clock (the daily reward's dates, how long the city
// took to build) differ between any two runs; everything else must match.
json withoutWallClock(json d) {
    // The parameter is a copy, so the caller's dump keeps these parts.
    d.erase("log");
    d.erase("frameStats");
    // Erasing a key from something that is not an object throws, so a dump without these sections
    // fails the test instead of comparing as equal.
    for (const char* k : {"gameStartTime", "difference"}) d["GameConstants"].erase(k);
    for (const char* k : {"sysString", "differnce"}) d["store"].erase(k);
    for (json& root : d["scene"]["objects"])
        if (root.value("name", "") == "Environment")
            for (json& c : root["components"]) c.erase("buildMilliseconds");
    return d;
}

// Walks one path segment per call: "/HUD/LevelCompleteDialog" matches "HUD" here and passes
// "/LevelCompleteDialog" on to its children. The first object with a matching name decides; a
// later sibling of the same name is not tried. The result points into the given document and lives
// no longer than it does.
const json* find(const json& objects, const std::string& path) {
    // The search starts after the leading slash. For "/HUD/X" it finds index 4, and so the head is
    // the three characters from index 1.
    size_t slash = path.find('/', 1);
    std::string head = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    for (const json& o : objects)
        if (o.value("name", "") == head) {
            if (slash == std::string::npos) return &o;
            return o.contains("children") ? find(o["children"], path.substr(slash)) : nullptr;
        }
    return nullptr;
}

TEST_F(ReplayRun, AWonAttemptOfLevelZeroReplaysToTheSameEnd) {
    game::GameConstants::resetForTests();
    // The journal is part of the dumps compared below, so both runs must begin with an empty one.
    Journal::clear();
    Options play = options("played");
    play.level = 0;
    play.scriptFile = fs::path(IRONWING_ASSET_DIR).parent_path() / "tests" / "playthrough" / "level00.txt";
    ASSERT_EQ(runGame(play), 0);

    std::vector<fs::path> files = ReplayRecorder::list(fs::path(play.dataDir) / "replays");
    ASSERT_EQ(files.size(), 1u);
    Replay recorded = Replay::load(files[0]);
    EXPECT_TRUE(recorded.closed);
    EXPECT_EQ(recorded.end, "complete");
    EXPECT_EQ(recorded.level, 0);
    EXPECT_FALSE(recorded.inputs.empty());

    game::GameConstants::resetForTests();
    Journal::clear();
    Options again = options("replayed");
    again.ads.clear(); // the replay brings its own back ends
    again.replayFile = files[0].string();
    ASSERT_EQ(runGame(again), 0);

    json a = read(play.dumpStateFile), b = read(again.dumpStateFile);
    // The frame number comes first because a mismatch here reads more easily than two differing
    // dumps.
    EXPECT_EQ(b["time"]["frame"], a["time"]["frame"]);
    const json* dialog = find(b["scene"]["objects"], "/HUD/LevelCompleteDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->value("active", false));
    EXPECT_EQ(b["store"]["coins"], 150);
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both whole dumps on a failure.
    EXPECT_TRUE(withoutWallClock(a) == withoutWallClock(b)) << "the replay's end differs from the attempt's";
    EXPECT_TRUE(ReplayRecorder::list(fs::path(again.dataDir) / "replays").empty()) << "a replay records nothing";
}

// The second attempt of a run (the level restarted from its end dialog) starts from the clock,
// the stored values and the game state the first one left, and replays to the same end.
TEST_F(ReplayRun, AnAttemptAfterARestartReplaysToo) {
    const fs::path level00 = fs::path(IRONWING_ASSET_DIR).parent_path() / "tests" / "playthrough" / "level00.txt";
    std::ifstream in(level00);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Played again from its objective dialog, as the restart opens it.
    std::string second = text.substr(text.find("wait 10.2"));
    // Coins carry over from the first win, so the second one ends at 150 + 150. The 12 is the
    // length of "coins == 150".
    second.replace(second.find("coins == 150"), 12, "coins == 300");
    text += "tap /HUD/LevelCompleteDialog/Panel/RestartButton\n" + second;
    std::ofstream(dir / "twice.txt") << text;
    game::GameConstants::resetForTests();
    Options play = options("played");
    play.level = 0;
    play.scriptFile = (dir / "twice.txt").string();
    ASSERT_EQ(runGame(play), 0);
    std::vector<fs::path> files = ReplayRecorder::list(fs::path(play.dataDir) / "replays");
    // The list runs from oldest to newest, so index 1 is the attempt after the restart.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_GT(Replay::load(files[1]).clock.frame, 0) << "the second attempt starts where the first ended";

    game::GameConstants::resetForTests();
    Options again = options("replayed");
    again.replayFile = files[1].string();
    ASSERT_EQ(runGame(again), 0);
    json a = withoutWallClock(read(play.dumpStateFile)), b = withoutWallClock(read(again.dumpStateFile));
    // Going part by part lets a failure name the part. The journal is not among them: the played
    // run went through two attempts, the replay through one.
    for (const char* part : {"time", "store", "GameConstants", "scene"}) EXPECT_TRUE(a[part] == b[part]) << part;
}

// An attempt recorded in a game that goes on after it: the recorder as the frame loop drives it.
void recordAttempt(ReplayRecorder& r, int frames) {
    // The flag is static and stays set after the attempt; the fixture's destructor resets the game
    // constants.
    game::GameConstants::PlayLevel = true;
    r.begin();
    Scene scene("GamePlay");
    r.sceneLoaded(scene);
    for (int f = 0; f < frames; ++f) {
        // Each frame is opened before its input is recorded, so the key belongs to the frame just
        // started.
        r.frameStarted(1.0 / 60.0);
        r.record({ui::InputEvent::Kind::KeyDown, 0, "W"});
    }
    r.finish();
}

TEST_F(ReplayRun, KeepsTheNewestTenAndNeverAStaleTemporaryFile) {
    fs::path folder = dir / "replays";
    fs::create_directories(folder);
    // Stands for a write that was cut off: half a JSON object under a name shaped like an
    // attempt's.
    std::ofstream(folder / "attempt-00000000-000000-000-level00.json.tmp") << "{\"format\":";
    std::vector<fs::path> written;
    for (int i = 0; i < 12; ++i) {
        // A new recorder for each attempt means that the limit has to be kept from what is in the
        // folder, not from one recorder's memory.
        ReplayRecorder r(folder, Replay{});
        // Each attempt is one frame longer than the last, so the frame count tells which file was
        // loaded.
        recordAttempt(r, i + 1);
        written.push_back(r.lastFile());
    }
    std::vector<fs::path> kept = ReplayRecorder::list(folder);
    ASSERT_EQ(kept.size(), 10u);
    // Twelve written and ten kept leaves indexes 2 to 11, oldest first.
    EXPECT_EQ(kept.front(), written[2]);
    EXPECT_EQ(kept.back(), written[11]);
    EXPECT_EQ(Replay::load(kept.back()).frames, 12);
    for (const auto& e : fs::directory_iterator(folder)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(ReplayRun, RoundTripsAndRefusesBrokenFiles) {
    Replay r;
    r.seed = 42;
    r.level = 7;
    r.store = {{"coins", 300}, {"musicValue", 0.5}};
    // Two equal times and a different one give both a repeated and a single value, three frames in
    // total.
    r.addFrameTime(1.0 / 60.0);
    r.addFrameTime(1.0 / 60.0);
    r.addFrameTime(0.05);
    // The second input sits on frame 3, the last one, which must still be accepted. A case below
    // moves it to 9 to go past the end.
    r.inputs = {{1, {ui::InputEvent::Kind::PointerDown, 10, "", {786.66669f, 180.0f, 0.0f}}},
                {3, {ui::InputEvent::Kind::PadAxis, 0, "leftx", {-0.25f, 0.0f, 0.0f}}}};
    const json good = r.toJson();
    // Goes through text rather than the JSON object, so the numbers must also survive being
    // printed and parsed.
    Replay back = Replay::fromJson(json::parse(good.dump()), "r.json");
    EXPECT_EQ(back.inputs, r.inputs);
    EXPECT_EQ(back.frameTimes, r.frameTimes);
    EXPECT_EQ(back.store, r.store);

    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        const char* message;
    };
    // Each case spoils one thing. Some values are valid JSON and fail just on meaning: 1e300 fits
    // a double but not a float, and 4 frames disagree with the three frame times.
    const std::vector<Case> cases = {
        {"another file", [](json& j) { j.erase("format"); }, "not an Ironwing replay"},
        {"a newer format", [](json& j) { j["version"] = 2; }, "replay format version 2"},
        {"frames that do not add up", [](json& j) { j["frames"] = 4; }, "frameTimes cover 3 frames, not 4"},
        {"an input past the end", [](json& j) { j["inputs"][1][0] = 9; }, "out of frame order"},
        {"an unknown input", [](json& j) { j["inputs"][0][1] = "sneeze"; }, "unknown input 'sneeze'"},
        {"a missing field", [](json& j) { j.erase("seed"); }, "malformed"},
        {"a negative frame time", [](json& j) { j["frameTimes"][0][0] = -1; }, "bad run"},
        {"a screen too small", [](json& j) { j["screen"] = {1280, 7}; }, "7 is not a whole number from 64 to 16384"},
        {"a tilt beyond a float", [](json& j) { j["inputs"][0][4] = 1e300; }, "out of range"},
        {"a stored value of no kind", [](json& j) { j["store"]["coins"] = json::array(); }, "neither a number nor a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so that one case's damage does not reach the next.
        json j = good;
        c.spoil(j);
        try {
            Replay::fromJson(j, "r.json");
            ADD_FAILURE() << "accepted";
        } catch (const ReplayError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // The name handed to fromJson must open the message, so a player can tell which file
            // is bad.
            EXPECT_EQ(std::string(e.what()).rfind("r.json: ", 0), 0u) << e.what();
        }
    }
    // A file cut short by a crash is refused, never half played.
    std::string text = good.dump();
    // Half the text cannot parse as JSON. The load must report that as a ReplayError, not let the
    // parser's own exception out.
    std::ofstream(dir / "cut.json") << text.substr(0, text.size() / 2);
    EXPECT_THROW(Replay::load(dir / "cut.json"), ReplayError);
}

} // namespace
} // namespace iw::app

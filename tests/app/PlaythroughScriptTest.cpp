/*
 * Reads the playthrough scripts as parsed commands, without running them, and checks which verbs
 * they use and how they end. playerOnlyProblem() does the judging for both tests: the first
 * applies it to each .txt file in the playthrough folder, the second to small made-up scripts,
 * most with a known fault, which shows that the check itself can fail.
 */
#include "app/ScriptRunner.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace iw::app {
namespace {

namespace fs = std::filesystem;

// A playthrough proves a level can be won by a player, so it may only do what a player does
// (touch, keys, pad, tilt) and check the result; no calls into the game, no stored values.
const std::set<std::string> kPlayerVerbs = {"wait", "wait-real", "wait-frames", "tap",     "hold",   "release", "touch",
                                            "key",  "key-down",  "key-up",      "axis",    "tilt",   "back",    "assert"};

// Returns the first problem found, or an empty string. A forbidden verb is reported before a
// missing ending is looked for.
std::string playerOnlyProblem(const Script& s) {
    for (const ScriptCommand& c : s.commands)
        if (!kPlayerVerbs.count(c.verb)) return s.file + ":" + std::to_string(c.line) + ": '" + c.verb + "' is not a player's control";
    // It ends won: the complete dialog up and the level's pay stored.
    bool dialog = false, coins = false;
    // Reads backwards through the unbroken run of asserts at the end, so the two needed ones may
    // come in either order and with others among them. A single wait after them stops the loop at
    // once, and both flags stay false.
    for (auto it = s.commands.rbegin(); it != s.commands.rend() && it->verb == "assert"; ++it) {
        const auto& a = it->args;
        if (a.size() == 2 && a[0] == "active" && a[1] == "/HUD/LevelCompleteDialog") dialog = true;
        if (a.size() == 5 && a[0] == "store" && a[1] == "int" && a[2] == "coins" && a[4] == "150") coins = true;
    }
    if (!dialog || !coins)
        return s.file + ": does not end by asserting 'active /HUD/LevelCompleteDialog' and 'store int coins == 150'";
    return "";
}

TEST(PlaythroughScripts, ScriptsUseOnlyThePlayersControlsAndEndWon) {
    fs::path dir = fs::path(IRONWING_ASSET_DIR).parent_path() / "tests" / "playthrough";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".txt") continue;
        EXPECT_TRUE(std::regex_match(name, std::regex("level[0-9]{2}\\.txt"))) << name << ": name it levelNN.txt";
        ++seen;
        // Script::load can throw ScriptError; catching it inside the loop lets the remaining files
        // still be checked.
        try {
            EXPECT_EQ(playerOnlyProblem(Script::load(entry.path().string())), "");
        } catch (const ScriptError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Without this, an empty folder would pass with nothing checked.
    EXPECT_GT(seen, 0);
}

TEST(PlaythroughScripts, TheCheckCatchesWhatAPlayerCannotDo) {
    const std::string won = "assert active /HUD/LevelCompleteDialog\nassert store int coins == 150\n";
    struct Case {
        std::string text;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"tap /HUD/Ok\nkey-down W\nwait 2\naxis Vertical 1\nhold /HUD/Fire\nrelease /HUD/Fire\n" + won, ""},
        {"call /Robot HeroCtrl.Teleport [0,0,0]\n" + won, "p.txt:1: 'call' is not a player's control"},
        {"wait 1\nset int coins 150\n" + won, "p.txt:2: 'set' is not a player's control"},
        {"press /HUD/Ok\n" + won, "p.txt:1: 'press' is not a player's control"},
        {"ads complete-rewarded\n" + won, "p.txt:1: 'ads' is not a player's control"},
        {"tap /HUD/Ok\nassert active /HUD/LevelCompleteDialog\n", "p.txt: does not end by asserting"},
        {won + "wait 1\n", "p.txt: does not end by asserting"},
    };
    for (const Case& c : cases) {
        std::string got = playerOnlyProblem(Script::parse(c.text, "p.txt"));
        // The expected text is compared as a prefix, while an empty one demands that no problem be
        // found at all.
        EXPECT_EQ(c.problem.empty() ? got : got.substr(0, c.problem.size()), c.problem) << c.text;
    }
}

} // namespace
} // namespace iw::app

/*
 * Plays the game headless, then unpacks the report archive it leaves on disk and checks the
 * contents entry by entry. A small ustar reader turns an archive into a map from entry name to
 * data and checks the format on the way. The first test needs two runs in order over one data
 * folder: the first leaves a won level, its log and its replay, and the second writes the report
 * about them. The other two tests skip the game and call the report writer and the archive builder
 * directly.
 */
#include "app/GameApp.h"
#include "HeadlessRun.h"
#include "game/core/GameConstants.h"
#include "game/services/ProblemReport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace iw::app {
namespace {

namespace fs = std::filesystem;

// Reads a ustar archive back, checking every header's checksum.
std::map<std::string, std::string> readTar(const std::string& tar) {
    std::map<std::string, std::string> files;
    size_t at = 0;
    // Both headers and data sit on 512-byte blocks, so a step needs at least one whole header
    // left.
    while (at + 512 <= tar.size()) {
        const char* h = tar.data() + at;
        // An empty name marks the closing blocks. The offset stays on the first of them, which the
        // size check after the loop depends on.
        if (h[0] == '\0') break;
        unsigned sum = 0;
        // The checksum field itself, bytes 148 to 155, counts as eight spaces in its own sum. The
        // cast matters where char is signed: a byte above 127 would otherwise be subtracted.
        for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(h[i]);
        EXPECT_EQ(sum, std::stoul(std::string(h + 148, 7), nullptr, 8)) << "checksum of " << h;
        EXPECT_EQ(std::string(h + 257, 5), "ustar");
        // Sizes are octal text, so "00000000012" means 10 bytes.
        size_t size = std::stoul(std::string(h + 124, 11), nullptr, 8);
        // A name that fills all 100 bytes has no terminator, hence strnlen rather than a plain C
        // string.
        files[std::string(h, strnlen(h, 100))] = tar.substr(at + 512, size);
        // Steps over the header and the data rounded up to whole blocks: 5 bytes move 1024 on, 512
        // bytes also 1024, and an empty entry just 512.
        at += 512 + (size + 511) / 512 * 512;
    }
    EXPECT_EQ(at + 1024, tar.size()) << "the archive ends with two empty blocks";
    return files;
}

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A player wins level 0, starts the game again, opens ABOUT and taps REPORT A PROBLEM: one
// archive in the data folder, with both runs' logs, the attempt's replay, the stored values and
// the machine, and nothing from outside the folder.
TEST(ProblemReport, TheAboutDialogWritesOneArchiveOfTheDataFolder) {
    fs::path dir = fs::temp_directory_path() / ("iw-report-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "elsewhere");
    std::ofstream(dir / "elsewhere" / "secret.json") << "{\"token\": \"do not send\"}";
    // The link lies inside the data folder but points out of it, so a collector that followed
    // links would put the token text into the archive.
    fs::create_symlink(dir / "elsewhere" / "secret.json", dir / "data" / "linked.json");

    game::GameConstants::resetForTests();
    Options o = headlessRun(dir / "data");
    o.ads = "none";
    o.level = 0;
    o.scriptFile = (fs::path(IRONWING_ASSET_DIR).parent_path() / "tests" / "playthrough" / "level00.txt").string();
    ASSERT_EQ(runGame(o), 0);

    game::GameConstants::resetForTests();
    // With no level set the second run starts at the main menu, where the script finds the ABOUT
    // button.
    o.level.reset();
    std::ofstream(dir / "about.txt") << "wait 0.5\ntouch 0.5 0.5\nwait 3\ntap /MainMenu/Screen/AboutButton\nwait 0.5\n"
                                        "tap /MainMenu/Screen/AboutDialog/Panel/ReportButton\n"
                                        "assert log \"problem report written to\"\n";
    o.scriptFile = (dir / "about.txt").string();
    o.dumpStateFile = (dir / "state.json").string();
    ASSERT_EQ(runGame(o), 0);

    std::vector<fs::path> reports;
    for (const auto& e : fs::directory_iterator(dir / "data"))
        if (e.path().extension() == ".tar") reports.push_back(e.path());
    ASSERT_EQ(reports.size(), 1u);
    std::map<std::string, std::string> files = readTar(slurp(reports[0]));

    // Indexing the map adds an empty string for a missing entry, so a lost file shows up as a
    // failed search here. The reference stays good, as later insertions do not move map elements.
    const std::string& machine = files["ironwing-report/machine.txt"];
    EXPECT_NE(machine.find("Ironwing " IRONWING_VERSION), std::string::npos) << machine;
    EXPECT_NE(machine.find("GL: "), std::string::npos) << machine;
    EXPECT_NE(machine.find("audio: "), std::string::npos) << machine;
    nlohmann::json stored = nlohmann::json::parse(files["ironwing-report/stored-values.json"]);
    EXPECT_EQ(stored["coins"], 150);
    EXPECT_TRUE(nlohmann::json::accept(files["ironwing-report/graphics.json"]));
    EXPECT_EQ(nlohmann::json::parse(files["ironwing-report/data/prefs.json"])["values"]["coins"]["value"], 150);
    // The second run moved the first run's log aside to the name ending in .1.
    EXPECT_NE(files["ironwing-report/data/ironwing.log.1"].find("starting level 0"), std::string::npos) << "the run before";
    const std::string& thisRun = files["ironwing-report/data/ironwing.log"];
    EXPECT_NE(thisRun.find("Ironwing starting"), std::string::npos) << "this run";
    EXPECT_EQ(thisRun.find("starting level 0"), std::string::npos) << "this run played no level";

    int replays = 0;
    for (const auto& [name, data] : files) {
        EXPECT_EQ(name.rfind("ironwing-report/", 0), 0u) << name;
        EXPECT_EQ(data.find("do not send"), std::string::npos) << name << " came from outside the data folder";
        if (name.starts_with("ironwing-report/data/replays/")) {
            ++replays;
            // Cuts the archive's prefix off, so "ironwing-report/data/replays/x" must exist as
            // "replays/x" in the data folder.
            EXPECT_TRUE(fs::exists(dir / "data" / name.substr(std::string("ironwing-report/data/").size()))) << name;
        }
    }
    EXPECT_EQ(replays, 1) << "the last attempt's replay";
    // Uses count because indexing would add the very name that must be absent.
    EXPECT_EQ(files.count("ironwing-report/data/linked.json"), 0u);

    // The dialog says where the archive is.
    std::ifstream f(o.dumpStateFile);
    std::string dump((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(dump.find("Report saved as " + reports[0].string()), std::string::npos);
    fs::remove_all(dir);
    game::GameConstants::resetForTests();
}

// Reporting again and again keeps the newest five archives and touches nothing else.
TEST(ProblemReport, OnlyTheNewestReportsAreKept) {
    fs::path dir = fs::temp_directory_path() / ("iw-report-prune-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<std::string> old = {"problem-report-20200101-000000.tar", "problem-report-20200102-000000.tar",
                                          "problem-report-20200103-000000.tar", "problem-report-20200104-000000.tar",
                                          "problem-report-20200105-000000.tar", "problem-report-20200106-000000.tar"};
    for (const std::string& n : old) std::ofstream(dir / n) << "old";
    std::ofstream(dir / "problem-report-notes.txt") << "not a report";
    // Its name fits the pattern and is older than the rest, so pruning by name alone would pick it
    // first.
    fs::create_directories(dir / "problem-report-19990101-000000.tar");

    fs::path written = game::ProblemReport::write(dir);
    EXPECT_TRUE(fs::exists(written));
    // Six old reports and the new one make seven; keeping five drops indexes 0 and 1.
    for (size_t i = 0; i < old.size(); ++i)
        EXPECT_EQ(fs::exists(dir / old[i]), i >= 2) << old[i];
    EXPECT_TRUE(fs::exists(dir / "problem-report-notes.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "problem-report-19990101-000000.tar")) << "only plain files are pruned";
    fs::remove_all(dir);
}

TEST(ProblemReport, TarEntriesArePaddedToBlocks) {
    const std::string tar = game::makeTar({{"a.txt", "hello"}, {"empty", ""}, {"b/512.bin", std::string(512, 'x')}}, 0);
    // In order: header and padded "hello", a lone header for the empty file, header and one
    // exactly full block, then the two closing blocks.
    EXPECT_EQ(tar.size(), 512u + 512 + 512 + 512 + 512 + 1024);
    auto files = readTar(tar);
    EXPECT_EQ(files["a.txt"], "hello");
    EXPECT_EQ(files["empty"], "");
    EXPECT_EQ(files["b/512.bin"], std::string(512, 'x'));
    // One character more than the name field holds must be refused, not cut short.
    EXPECT_THROW(game::makeTar({{std::string(101, 'n'), "x"}}, 0), std::invalid_argument);
}

} // namespace
} // namespace iw::app

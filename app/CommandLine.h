#pragma once
#include "engine/render/GraphicsSettings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace iw::app {

// What the player or a test harness asked for on the command line.
struct Options {
    bool headless = false;
    std::optional<double> seconds;   // stop after this much game time
    std::optional<int64_t> frames;   // stop after this many frames
    std::optional<double> maxRealSeconds; // stop after this much real time; headless default below
    uint64_t seed = 1;
    std::string dataDir;             // empty: the user's data folder
    std::string assetsDir;           // empty: the installed or source assets
    std::string scriptFile;
    std::string replayFile;          // play this recorded attempt back
    std::string dumpStateFile;
    std::string scene;               // empty: the game's first scene
    double frameTime = 1.0 / 60.0;   // fixed real frame time of headless runs
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    // Pixels the UI keeps clear of at each edge (a notch, rounded corners): left, top, right, bottom.
    std::array<float, 4> safeAreaInsets{0, 0, 0, 0};
    std::string screenshotFile;      // write a PNG of the frame at `screenshotAt` game seconds
    double screenshotAt = 0;
    bool quiet = false;
    bool stats = false;              // the frame statistics overlay from the start
    std::string ads;                 // advert back end; empty: the settings file's choice
    std::string analytics;           // analytics back end; empty: the settings file's choice
    std::optional<int> level;        // play this level at once (starts in "GamePlay")
    std::optional<GraphicsSettings::Quality> quality; // else the settings screen's choice
    std::optional<float> renderScale;
    bool help = false;
    bool helpScript = false;         // list the scenario script commands
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error; // non-empty: print it with the usage and exit 2
};

ParseResult parseCommandLine(const std::vector<std::string>& args);
std::string usage();

// A headless run ends after this much real time unless --max-real-seconds says otherwise: game
// time can be held (time scale 0), and a test run must end all the same.
constexpr double kHeadlessMaxRealSeconds = 600;
// The real-time limit of a run, if any.
std::optional<double> realTimeLimit(const Options& o);

// The highest level --level accepts.
constexpr int kLastLevel = 19;
// The scene a run starts in: --scene, "GamePlay" for --level, else `firstScene`.
std::string startScene(const Options& o, const std::string& firstScene);
// The game state the command line asks for: --level sets the level and asks the scene flow to
// open it at once.
void applyGameState(const Options& o);

} // namespace iw::app

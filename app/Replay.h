#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/InputFeed.h"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace iw::app {

// A replay file that cannot be played: the message starts with the file's name.
struct ReplayError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One attempt at a level: what it started from and every input with the frame it came in
// (the file format is in the README, "Replays").
struct Replay {
    static constexpr int kVersion = 1;
    std::string game;              // version that recorded it
    uint64_t seed = 1;
    std::string scene = "GamePlay";
    int level = 0;
    int screenWidth = 1280, screenHeight = 720;
    std::array<float, 4> safeArea{0, 0, 0, 0};
    bool headless = true;
    std::string ads, analytics;
    nlohmann::json gameConstants = nlohmann::json::object(); // GameConstants as the attempt began
    nlohmann::json store = nlohmann::json::object();         // every stored value as it began
    Time::Clock clock;
    double fixedAccumulator = 0;
    std::vector<std::pair<double, int64_t>> frameTimes; // runs of equal real frame times
    int64_t frames = 0;
    std::string end = "playing"; // "complete", "failed" or "playing" after the last frame
    bool closed = false;         // false: written while the attempt went on (a crash keeps it)
    struct Input {
        int64_t frame; // 1: the attempt's first frame
        ui::InputEvent event;
        bool operator==(const Input&) const = default;
    };
    std::vector<Input> inputs;

    nlohmann::json toJson() const;
    // Throws ReplayError naming `file` and what is wrong.
    static Replay fromJson(const nlohmann::json& j, const std::string& file);
    static Replay load(const std::filesystem::path& path);
    void addFrameTime(double dt);
};

// How the current attempt stands, from GameConstants: "complete", "failed" or "playing".
std::string attemptEnd();

// Records every attempt at a level into `folder` (one file each, the newest `keep` kept): the
// run's feed hands it each input, the frame loop each frame time.
class ReplayRecorder : public EngineSystem {
public:
    // `base` carries the run's settings (seed, screen, back ends, version).
    ReplayRecorder(std::filesystem::path folder, Replay base, size_t keep = 10);
    // Before the first scene is built; later attempts begin at each scene change.
    void begin();
    void frameStarted(double dt);
    void record(const ui::InputEvent& e);
    void sceneWillUnload(Scene&) override;
    void sceneLoaded(Scene& scene) override;
    // The run is over: the attempt under way is written as it stands.
    void finish();
    // The last file written, if any.
    const std::filesystem::path& lastFile() const { return lastFile_; }
    // The replay files of `folder`, oldest first.
    static std::vector<std::filesystem::path> list(const std::filesystem::path& folder);

private:
    void start();
    void close();
    void write();
    void prune();

    std::filesystem::path folder_;
    Replay base_;
    size_t keep_;
    Replay current_;
    bool recording_ = false; // the segment under way is an attempt at a level
    bool pending_ = false;   // a segment has begun and its scene is not built yet
    std::filesystem::path file_, lastFile_;
    std::chrono::steady_clock::time_point lastWrite_;
};

// Plays a replay back at the input step: the inputs of each frame go through the run's feed in
// the order they came; frameTime() gives the loop each frame's real time.
class ReplayPlayer : public EngineSystem {
public:
    explicit ReplayPlayer(Replay replay) : replay_(std::move(replay)) {}
    // Sets the store, GameConstants, the clock and the engine's fixed step as the attempt began.
    void prepare(Engine& engine);
    void pollInput() override;
    void sceneWillUnload(Scene&) override;
    double frameTime() const;
    bool finished() const { return frame_ >= replay_.frames; }
    // Empty when the replay reached the recorded end; else what differs.
    std::string endMismatch() const;
    const Replay& replay() const { return replay_; }

private:
    Replay replay_;
    int64_t frame_ = 0; // frames begun
    size_t next_ = 0;
    size_t run_ = 0;
    int64_t usedInRun_ = 0;
    std::string endAtSwitch_;
};

} // namespace iw::app

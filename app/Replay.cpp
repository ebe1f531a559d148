/*
 * Records an attempt at a level as JSON and plays it back frame by frame. The recorder snapshots
 * the store, GameConstants, clock and fixed-step accumulator when a segment begins, then gathers
 * frame times and inputs into one Replay, written at checkpoints and again when the scene unloads
 * or the run finishes. Loading checks the order and ranges that playback relies on. For playback,
 * prepare comes first; then each frame reads frameTime before pollInput moves the cursors on. Both
 * sides number an attempt's frames from 1, and that number alone ties an input to its moment.
 */
#include "app/Replay.h"
#include "engine/core/SafeFile.h"

#include "engine/core/Log.h"
#include "engine/data/JsonFile.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/GameConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ctime>
#include <fstream>
#include <sstream>

namespace iw::app {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kFormat = "ironwing-replay";
// Shared by write(), which names files with it, and list(), which finds them by it; a file without
// it is neither listed nor pruned.
constexpr const char* kPrefix = "attempt-";
// Headless runs are fast: a checkpoint every few seconds of real time, whatever the frame rate.
constexpr double kCheckpointSeconds = 5;

// The position is the format: fromJson reads the same seven slots by index, so a change of order
// here must be made there too.
json eventJson(const Replay::Input& in) {
    const ui::InputEvent& e = in.event;
    return json::array({in.frame, ui::InputEvent::kindName(e.kind), e.id, e.name, e.value.x, e.value.y, e.value.z});
}

std::string utcStamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Taken from the same instant as the seconds, so the two parts cannot disagree when a second
    // rolls over. Every field is zero-padded, which makes text order match time order.
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s-%03d", buf, ms);
    return out;
}

// Writes a stored value back with the type the dump gave it.
void putStored(KeyValueStore& store, const std::string& key, const json& v) {
    // Integers are tested first because is_number() is true for them as well; the other way round,
    // each int would come back as a float.
    if (v.is_number_integer()) store.setInt(key, v.get<int>());
    else if (v.is_number()) store.setFloat(key, v.get<float>());
    else if (v.is_string()) store.setString(key, v.get<std::string>());
}

} // namespace

std::string attemptEnd() {
    // Completion wins if both flags are set.
    if (game::GameConstants::levelComplete) return "complete";
    if (game::GameConstants::levelFailed) return "failed";
    return "playing";
}

// Run-length coding: times 0.02, 0.02, 0.03 become the runs (0.02, 2) and (0.03, 1) with frames at
// 3. Only exactly equal doubles join a run, so playback gets back the very same values. The counts
// must add up to frames, which fromJson checks.
void Replay::addFrameTime(double dt) {
    if (!frameTimes.empty() && frameTimes.back().first == dt) ++frameTimes.back().second;
    else frameTimes.emplace_back(dt, 1);
    ++frames;
}

// fromJson requires every key written here, so dropping or renaming one makes new files fail to
// load.
json Replay::toJson() const {
    json j;
    j["format"] = kFormat;
    j["version"] = kVersion;
    j["game"] = game;
    j["seed"] = seed;
    j["scene"] = scene;
    j["level"] = level;
    j["screen"] = {screenWidth, screenHeight};
    j["safeArea"] = safeArea;
    j["headless"] = headless;
    j["ads"] = ads;
    j["analytics"] = analytics;
    j["gameConstants"] = gameConstants;
    j["store"] = store;
    j["clock"] = {{"frame", clock.frame}, {"time", clock.time}, {"unscaledTime", clock.unscaledTime},
                  {"fixedTime", clock.fixedTime}, {"timeScale", clock.timeScale}, {"fixedAccumulator", fixedAccumulator}};
    json runs = json::array();
    for (auto& [dt, n] : frameTimes) runs.push_back(json::array({dt, n}));
    j["frameTimes"] = std::move(runs);
    j["frames"] = frames;
    j["end"] = end;
    j["closed"] = closed;
    json events = json::array();
    for (const Input& in : inputs) events.push_back(eventJson(in));
    j["inputs"] = std::move(events);
    return j;
}

Replay Replay::fromJson(const json& j, const std::string& file) {
    auto bad = [&](const std::string& why) { return ReplayError(file + ": " + why); };
    // contains() has to come before the lookup: operator[] on a const json object must not be
    // given a missing key.
    if (!j.is_object() || !j.contains("format") || j["format"] != kFormat) throw bad("not an Ironwing replay");
    // The version must match exactly, so older files are refused as well as newer ones.
    if (!j.contains("version") || j["version"] != kVersion)
        throw bad("replay format version " + (j.contains("version") ? j["version"].dump() : std::string("missing")) +
                  "; this game plays version " + std::to_string(kVersion));
    Replay r;
    // Numbers that land in floats must fit one: a cast of 1e300 is not a value.
    auto whole = [&](const json& v, int64_t min, int64_t max) {
        // nlohmann keeps a positive integer as unsigned: both kinds are checked against both ends.
        bool ok = v.is_number_integer() &&
                  (v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(max) : v.get<int64_t>() <= max);
        // An unsigned value above max never reaches the cast; it leaves ok false and is reported
        // by the next line. That is why 2^63 cannot turn into a negative number here. A value with
        // a fraction part, even 3.0, is refused too.
        int64_t n = ok ? (v.is_number_unsigned() ? static_cast<int64_t>(v.get<uint64_t>()) : v.get<int64_t>()) : 0;
        if (!ok || n < min) throw bad(v.dump() + " is not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
        return n;
    };
    constexpr int64_t kInt = std::numeric_limits<int32_t>::max(), kLong = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMaxFrames = 1'000'000'000; // half a year at 60 frames a second
    auto toFloat = [&](const json& v) {
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) throw bad(v.dump() + " is out of range");
        return static_cast<float>(d);
    };
    try {
        r.game = j.at("game").get<std::string>();
        // Checked by hand because a seed may use all 64 bits, while whole() stops at the largest
        // int64_t.
        if (!j.at("seed").is_number_integer() || (!j.at("seed").is_number_unsigned() && j.at("seed").get<int64_t>() < 0))
            throw bad("the seed is not a whole number");
        r.seed = j.at("seed").get<uint64_t>();
        r.scene = j.at("scene").get<std::string>();
        r.level = static_cast<int>(whole(j.at("level"), 0, 999));
        r.screenWidth = static_cast<int>(whole(j.at("screen").at(0), 64, 16384));
        r.screenHeight = static_cast<int>(whole(j.at("screen").at(1), 64, 16384));
        for (size_t i = 0; i < 4; ++i) r.safeArea[i] = toFloat(j.at("safeArea").at(i));
        r.headless = j.at("headless").get<bool>();
        r.ads = j.at("ads").get<std::string>();
        r.analytics = j.at("analytics").get<std::string>();
        r.gameConstants = j.at("gameConstants");
        r.store = j.at("store");
        if (!r.gameConstants.is_object() || !r.store.is_object()) throw bad("gameConstants and store must be objects");
        // putStored reads these as int, float or string, so the same limits are applied now,
        // before any playback has touched the store. Booleans, nulls and nested values are
        // refused.
        for (const auto& [key, v] : r.store.items()) {
            if (v.is_number_integer()) whole(v, std::numeric_limits<int32_t>::min(), kInt);
            else if (v.is_number()) toFloat(v);
            else if (!v.is_string()) throw bad("store: '" + key + "' is neither a number nor a string");
        }
        const json& c = j.at("clock");
        r.clock.frame = whole(c.at("frame"), 0, kLong);
        r.clock.time = c.at("time").get<double>();
        r.clock.unscaledTime = c.at("unscaledTime").get<double>();
        r.clock.fixedTime = c.at("fixedTime").get<double>();
        r.clock.timeScale = toFloat(c.at("timeScale"));
        r.fixedAccumulator = c.at("fixedAccumulator").get<double>();
        int64_t counted = 0;
        for (const json& run : j.at("frameTimes")) {
            double dt = run.at(0).get<double>();
            int64_t n = whole(run.at(1), 1, kMaxFrames);
            // Written as a negated range so that a NaN fails it as well.
            if (!(dt >= 0 && dt <= 10) || n <= 0) throw bad("frameTimes: bad run " + run.dump());
            r.frameTimes.emplace_back(dt, n);
            // Each run is at most kMaxFrames and the total is checked after every addition, so the
            // sum never passes twice that limit and cannot overflow.
            counted += n;
            if (counted > kMaxFrames) throw bad("frameTimes cover more than " + std::to_string(kMaxFrames) + " frames");
        }
        r.frames = whole(j.at("frames"), 0, kMaxFrames);
        if (counted != r.frames) throw bad("frameTimes cover " + std::to_string(counted) + " frames, not " + std::to_string(r.frames));
        r.end = j.at("end").get<std::string>();
        if (r.end != "complete" && r.end != "failed" && r.end != "playing") throw bad("unknown end '" + r.end + "'");
        r.closed = j.at("closed").get<bool>();
        // Starting at 1 refuses an input stamped with frame 0. Several inputs may share a frame,
        // but the numbers may not go down, because pollInput stops at the first input of a later
        // frame.
        int64_t last = 1;
        for (const json& e : j.at("inputs")) {
            Input in;
            in.frame = whole(e.at(0), 0, kLong);
            if (in.frame < last || in.frame > r.frames) throw bad("input " + e.dump() + " is out of frame order");
            last = in.frame;
            if (!ui::InputEvent::kindFromName(e.at(1).get<std::string>(), in.event.kind))
                throw bad("unknown input '" + e.at(1).get<std::string>() + "'");
            in.event.id = static_cast<int>(whole(e.at(2), std::numeric_limits<int32_t>::min(), kInt));
            in.event.name = e.at(3).get<std::string>();
            in.event.value = {toFloat(e.at(4)), toFloat(e.at(5)), toFloat(e.at(6))};
            r.inputs.push_back(std::move(in));
        }
    } catch (const json::exception& e) {
        // Missing keys and wrong types raised by at() and get() end up here. The ReplayError
        // thrown by the checks above is not a json::exception and passes through with its own
        // message.
        throw bad(std::string("malformed: ") + e.what());
    }
    return r;
}

Replay Replay::load(const fs::path& path) {
    JsonLimits limits;
    limits.maxDepth = 16; // the format is flat: a deeper file is not a replay
    std::error_code ec;
    // The size is looked at before reading, so an oversized file is never pulled into memory. If
    // the size cannot be found, the open below decides.
    if (auto size = fs::file_size(path, ec); !ec && size > limits.maxBytes)
        throw ReplayError(path.string() + ": " + std::to_string(size) + " bytes is too large for a replay");
    std::ifstream f(path, std::ios::binary);
    if (!f) throw ReplayError(path.string() + ": cannot read the replay");
    std::stringstream ss;
    ss << f.rdbuf();
    try {
        return fromJson(parseJsonFile(ss.str(), path.string(), limits), path.string());
    } catch (const JsonFileError& e) {
        throw ReplayError(std::string(e.what()) + " (a replay cut short?)");
    }
}

ReplayRecorder::ReplayRecorder(fs::path folder, Replay base, size_t keep)
    : folder_(std::move(folder)), base_(std::move(base)), keep_(keep) {}

std::vector<fs::path> ReplayRecorder::list(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // With an error code, a missing folder gives an empty range instead of an exception, so the
    // list is simply empty.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(kPrefix) && name.ends_with(".json") && e.is_regular_file(ec)) out.push_back(e.path());
    }
    // Names start with the UTC time, so their order is the order they were made.
    std::sort(out.begin(), out.end());
    return out;
}

void ReplayRecorder::begin() { start(); }

// Resets the segment from base_ and takes the starting state before the new scene is built.
// recording_ is only provisional here: sceneLoaded confirms or withdraws it. Clearing file_ makes
// the next write choose a new name instead of replacing the previous attempt.
void ReplayRecorder::start() {
    current_ = base_;
    current_.gameConstants = game::GameConstants::toJson();
    current_.store = KeyValueStore::hasGlobal() ? KeyValueStore::global().toJson() : json::object();
    current_.clock = Time::clock();
    if (Engine* e = Engine::instance()) current_.fixedAccumulator = e->fixedAccumulator();
    current_.level = game::GameConstants::currentLevel;
    // The scene flow opens a level when it is asked to play one (and not sent to a menu).
    recording_ = game::GameConstants::PlayLevel && !game::GameConstants::TakeToSs && !game::GameConstants::takeToMm;
    pending_ = true;
    file_.clear();
}

// Only the first scene loaded after start() settles the segment; pending_ keeps later loads from
// changing its scene name or its recording state.
void ReplayRecorder::sceneLoaded(Scene& scene) {
    if (!pending_) return;
    pending_ = false;
    current_.scene = scene.name();
    recording_ = recording_ && scene.name() == "GamePlay";
    lastWrite_ = std::chrono::steady_clock::now();
}

// Must run before the frame's inputs are recorded, since record() stamps them with the count
// raised here. A checkpoint written now therefore has this frame's time but none of its inputs
// yet.
void ReplayRecorder::frameStarted(double dt) {
    if (!recording_) return;
    current_.addFrameTime(dt);
    if (std::chrono::steady_clock::now() - lastWrite_ >= std::chrono::duration<double>(kCheckpointSeconds)) write();
}

void ReplayRecorder::record(const ui::InputEvent& e) {
    if (recording_) current_.inputs.push_back({current_.frames, e});
}

// The old attempt is written first, because start() overwrites current_ and close() reads the
// outcome from GameConstants as it stands at this moment.
void ReplayRecorder::sceneWillUnload(Scene&) {
    close();
    start();
}

void ReplayRecorder::finish() {
    close();
    recording_ = false;
}

// A segment without a single frame leaves no file. Otherwise closed tells this last write apart
// from a checkpoint.
void ReplayRecorder::close() {
    if (!recording_ || current_.frames == 0) return;
    current_.closed = true;
    write();
    recording_ = false;
}

void ReplayRecorder::write() {
    // Set before the outcome is known, so a failing disk is tried again after the checkpoint
    // interval and not on every frame.
    lastWrite_ = std::chrono::steady_clock::now();
    current_.end = attemptEnd();
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // The name is chosen once per attempt; later checkpoints replace the same file. The first file
    // a process makes, for level 7, ends in "-000-level07.json".
    if (file_.empty()) {
        // The time first and a count for attempts in the same millisecond: names sort in order.
        static int made = 0;
        char name[96];
        std::snprintf(name, sizeof name, "%s%s-%03d-level%02d.json", kPrefix, utcStamp().c_str(), made++ % 1000,
                      current_.level);
        file_ = folder_ / name;
    }
    if (std::string err = writeFileAtomically(file_, current_.toJson().dump() + "\n"); !err.empty()) {
        log::error("replay not saved: {}", err);
        return;
    }
    lastFile_ = file_;
    prune();
}

void ReplayRecorder::prune() {
    std::error_code ec;
    std::vector<fs::path> files = list(folder_);
    // The list is oldest first, so with 12 files and keep_ at 10 only indexes 0 and 1 go. Adding
    // keep_ to i avoids the unsigned wrap that size() - keep_ would give with fewer files.
    for (size_t i = 0; i + keep_ < files.size(); ++i) fs::remove(files[i], ec);
    // A temporary file left by a crash mid-write is never a replay.
    for (const auto& e : fs::directory_iterator(folder_, ec))
        if (e.path().extension() == ".tmp" && e.path() != fs::path(file_.string() + ".tmp")) fs::remove(e.path(), ec);
}

void ReplayPlayer::prepare(Engine& engine) {
    KeyValueStore& store = KeyValueStore::global();
    // The loop walks this copy, so keys can be deleted from the store meanwhile. Deleting the
    // extra keys and then writing the recorded ones leaves no value from outside the attempt.
    const json before = store.toJson();
    for (const auto& [key, value] : before.items())
        if (!replay_.store.contains(key)) store.deleteKey(key);
    for (const auto& [key, value] : replay_.store.items()) putStored(store, key, value);
    try {
        game::GameConstants::fromJson(replay_.gameConstants);
    } catch (const std::invalid_argument& e) {
        // By now the store has been replaced, but the clock and the accumulator are still
        // untouched.
        throw ReplayError(e.what());
    }
    Time::setClock(replay_.clock);
    engine.setFixedAccumulator(replay_.fixedAccumulator);
}

// Gives the time of the frame about to begin, so it must be read before that frame's pollInput.
// Past the recorded runs it repeats the last time, or 1/60 s if there are none.
double ReplayPlayer::frameTime() const {
    if (run_ >= replay_.frameTimes.size()) return replay_.frameTimes.empty() ? 1.0 / 60.0 : replay_.frameTimes.back().first;
    return replay_.frameTimes[run_].first;
}

void ReplayPlayer::pollInput() {
    ++frame_;
    // With runs (0.02, 2) and (0.03, 1), the second call uses up the first run, so the next
    // frameTime() gives 0.03.
    if (run_ < replay_.frameTimes.size() && ++usedInRun_ >= replay_.frameTimes[run_].second) ++run_, usedInRun_ = 0;
    ui::InputFeed* feed = ui::InputFeed::current();
    // next_ moves on even when there is no feed, so inputs missed that way are not delivered late.
    for (; next_ < replay_.inputs.size() && replay_.inputs[next_].frame <= frame_; ++next_) {
        if (feed) feed->deliver(replay_.inputs[next_].event);
    }
}

void ReplayPlayer::sceneWillUnload(Scene&) {
    // The last frame may change scenes; the attempt's end is what stood before the next one began.
    if (finished()) endAtSwitch_ = attemptEnd();
}

std::string ReplayPlayer::endMismatch() const {
    std::string reached = endAtSwitch_.empty() ? attemptEnd() : endAtSwitch_;
    // Stopping early is reported first, since the end state of an unfinished replay says nothing
    // about a match.
    if (frame_ < replay_.frames)
        return "the replay stopped at frame " + std::to_string(frame_) + " of " + std::to_string(replay_.frames);
    if (reached != replay_.end) return "the replay ended '" + reached + "' where the attempt ended '" + replay_.end + "'";
    return {};
}

} // namespace iw::app

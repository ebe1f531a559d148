/*
 * Plays a video against its own clock: play opens or rewinds the decoder, update adds the time
 * step, and advance shows the frames that are due. At most one decoded frame waits ahead of the
 * clock. Natural end, skip and a failed open all go through finish, which notifies listeners.
 * Players stay in a shared list from awake to onDestroy, where screenTouched finds them.
 */
#include "engine/video/VideoPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Assets.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace iw {

static const auto reg = registerComponent<VideoPlayer>("VideoPlayer", [](TypeBuilder<VideoPlayer>& t) {
    t.field("url", &VideoPlayer::url)
        .field("playOnAwake", &VideoPlayer::playOnAwake)
        .field("skipOnTouch", &VideoPlayer::skipOnTouch)
        .field("useRealTime", &VideoPlayer::useRealTime)
        .field("onFinished", &VideoPlayer::onFinished)
        .op("play", &VideoPlayer::play)
        .op("pause", &VideoPlayer::pause)
        .op("stop", &VideoPlayer::stop)
        .op("skip", &VideoPlayer::skip);
});

namespace {
std::vector<std::string>& searchPaths() {
    static std::vector<std::string> p;
    return p;
}
std::vector<VideoPlayer*>& livePlayers() {
    static std::vector<VideoPlayer*> p;
    return p;
}
std::string resolve(const std::string& name, std::string* why) {
    std::vector<std::filesystem::path> folders(searchPaths().begin(), searchPaths().end());
#ifdef IRONWING_GENERATED_ASSET_DIR
    // The splash video is rendered at build time: a build finds its own without being told.
    folders.emplace_back(IRONWING_GENERATED_ASSET_DIR);
    folders.emplace_back(std::string(IRONWING_GENERATED_ASSET_DIR) + "/video");
#endif
    return Assets::findMedia(name, folders, why).string();
}
} // namespace

void VideoPlayer::addSearchPath(const std::string& dir) { searchPaths().push_back(dir); }
void VideoPlayer::clearSearchPaths() { searchPaths().clear(); }

void VideoPlayer::screenTouched() {
    // Walks a copy, because skip runs end handlers, and a player added by one would invalidate
    // iterators into the live list.
    for (VideoPlayer* p : std::vector<VideoPlayer*>(livePlayers()))
        if (p->skipOnTouch && p->playing_) p->skip();
}

bool VideoPlayer::open(const std::string& nameOrPath) {
    std::string error;
    playing_ = finished_ = pending_ = exhausted_ = false;
    clock_ = lastFrameTime_ = 0;
    // Zero makes rgba() null until the next frame. serial_ runs on, so a viewer that remembers the
    // last serial still sees a new run's first frame as new.
    shown_ = 0;
    std::string path = resolve(nameOrPath, &error);
    if (path.empty() || !decoder_.open(path, &error)) {
        log::error("video: {}", error);
        opened_.clear();
        return false;
    }
    opened_ = nameOrPath;
    return true;
}

void VideoPlayer::play() {
    if (playing_) return;
    // A paused player passes by this block and resumes with its clock and waiting frame. A
    // finished one rewinds if url is unchanged; otherwise url is opened.
    if (!decoder_.isOpen() || opened_ != url || finished_) {
        if (finished_ && decoder_.isOpen() && opened_ == url) {
            decoder_.rewind();
            finished_ = pending_ = exhausted_ = false;
            clock_ = lastFrameTime_ = 0;
            shown_ = 0;
        } else if (!open(url)) {
            // A missing video must not hold the game on a black screen.
            finish();
            return;
        }
    }
    // Set before advance, which may finish at once and clear it again.
    playing_ = true;
    advance(); // the first frame is there at once
}

void VideoPlayer::pause() { playing_ = false; }

void VideoPlayer::stop() {
    playing_ = false;
    if (decoder_.isOpen()) decoder_.rewind();
    finished_ = pending_ = exhausted_ = false;
    clock_ = lastFrameTime_ = 0;
    shown_ = 0;
}

void VideoPlayer::skip() {
    // Prevents a second announcement. A player that has not started can be skipped too, and does
    // announce its end.
    if (finished_) return;
    finish();
}

void VideoPlayer::finish() {
    playing_ = false;
    // Set before the handlers run, so one that calls play() starts the video over.
    finished_ = true;
    onFinished.invoke();
    finished.raise(this);
}

void VideoPlayer::advance() {
    while (!exhausted_) {
        if (!pending_) {
            if (!decoder_.next()) {
                exhausted_ = true;
                break;
            }
            pending_ = true;
        }
        // At 25 frames a second and clock 0.05, the frames at 0 and 0.04 are shown and 0.08 stays
        // pending. The margin absorbs rounding.
        if (decoder_.frameTime() > clock_ + 1e-6) break;
        decoder_.convert();
        lastFrameTime_ = decoder_.frameTime();
        pending_ = false;
        ++shown_;
        ++serial_;
    }
    // The last frame stays up for one frame's duration before the end is announced.
    const double rate = decoder_.frameRate();
    const double frameLength = rate > 0 ? 1.0 / rate : 0.0;
    // At 25 frames a second a last frame at 9.96 ends the play at 10.00. With an unknown rate the
    // end comes as soon as that frame is due.
    if (exhausted_ && clock_ >= lastFrameTime_ + frameLength - 1e-6) finish();
}

void VideoPlayer::update() {
    if (!playing_) return;
    clock_ += useRealTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    advance();
}

void VideoPlayer::awake() { livePlayers().push_back(this); }

void VideoPlayer::onEnable() {
    // finished_ keeps an ended video from restarting when the object is enabled again; a paused
    // one does resume.
    if (playOnAwake && !url.empty() && !playing_ && !finished_) play();
}

void VideoPlayer::onDestroy() { std::erase(livePlayers(), this); }

} // namespace iw

#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/video/VideoDecoder.h"

#include <cstdint>
#include <string>

namespace iw {

// Plays a video file into an RGBA frame that the renderer shows full screen (rgba, width,
// height; frameSerial changes whenever a new frame is there). Runs on real time by default, so
// it keeps going while the game's time scale is 0. With skipOnTouch, a touch anywhere
// (screenTouched) ends it early. The end, natural or skipped, is announced once per play
// through onFinished and the class-wide `finished` event.
class VideoPlayer : public Component {
public:
    static inline Event<VideoPlayer*> finished;

    std::string url;          // a path, or a name under one of the search paths
    bool playOnAwake = true;
    bool skipOnTouch = false;
    bool useRealTime = true;  // false: follows game time and stands still with timeScale 0
    Binding onFinished;

    static void addSearchPath(const std::string& dir);
    static void clearSearchPaths();
    // Called by the input layer on any touch or click.
    static void screenTouched();

    bool open(const std::string& nameOrPath);
    void play();
    void pause();
    void stop(); // back to the start, no end notification
    void skip(); // ends now, with the end notification
    bool isPlaying() const { return playing_; }
    bool isFinished() const { return finished_; }
    double time() const { return clock_; }
    double duration() const { return decoder_.duration(); }
    int framesShown() const { return shown_; }

    const uint8_t* rgba() const { return shown_ > 0 ? decoder_.rgba() : nullptr; }
    int width() const { return decoder_.width(); }
    int height() const { return decoder_.height(); }
    uint64_t frameSerial() const { return serial_; }

protected:
    void awake() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;

private:
    void advance();
    void finish();

    VideoDecoder decoder_;
    std::string opened_;
    double clock_ = 0;
    double lastFrameTime_ = 0;
    bool pending_ = false; // a decoded frame waits for its time
    bool exhausted_ = false;
    bool playing_ = false;
    bool finished_ = false;
    int shown_ = 0;
    uint64_t serial_ = 0;
};

} // namespace iw

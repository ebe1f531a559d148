#pragma once
#include "engine/anim/AnimationClip.h"
#include "engine/core/Binding.h"
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace iw {

// Plays keyframed clips on the transforms and activation of the objects below it, on game time
// (or real time with unscaledTime). Several clips may play at once while one fades into
// another; their poses are blended by weight. A clip's events call their operations once per
// pass over the marked time, also on each loop, in time order, after the pose of the frame is
// set. Only the clip fading in (or playing alone) fires events, not those fading out.
class ClipPlayer : public Component {
public:
    ClipSet clips;
    std::string defaultClip;       // played when the component starts
    bool playAutomatically = true;
    bool unscaledTime = false;     // keeps UI animations running while the game is paused

    // Starts the clip from its beginning and stops all others. False for an unknown name.
    bool play(const std::string& name);
    bool play() { return play(defaultClip); }
    // Fades the clip in over `seconds` while every other clip fades out. A clip already playing
    // keeps its time; one that is not starts from the beginning.
    bool crossFade(const std::string& name, float seconds);
    void stop();
    void stop(const std::string& name);
    // Freezes every clip where it is (the driving animator was switched off).
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    bool isPlaying() const;
    bool isPlaying(const std::string& name) const;
    bool hasClip(const std::string& name) const { return findClip(name) >= 0; }
    const AnimationClip* clip(const std::string& name) const;
    void addClip(AnimationClip clip);
    // Adds the clip, or gives a clip of that name its tracks, replacing those for the same
    // path and property; the existing clip keeps its length, wrap, speed and events. Tracks
    // bind again at once (the objects they name may be new).
    void mergeClip(AnimationClip clip);
    // Drops every track on the object at `path` and below it (a model being replaced).
    void removeTracksUnder(const std::string& path);
    // Authored length in seconds (at speed 1); 0 for an unknown clip.
    float clipLength(const std::string& name) const;
    // Seconds one pass takes at the clip's current speed.
    float playDuration(const std::string& name) const;
    float defaultClipLength() const { return clipLength(defaultClip); }
    void setSpeed(const std::string& name, float speed);
    float speed(const std::string& name) const;
    // Blend weight of a playing clip (0 when it does not play) and its time in clip seconds.
    float weight(const std::string& name) const;
    float time(const std::string& name) const;
    // Moves a playing clip to `seconds` without firing the events in between.
    void setTime(const std::string& name, float seconds);

    // Applies the current pose at once (a frame does it anyway).
    void sample();

    // Scene operations.
    void Play(std::string name) { play(name); }
    void PlayDefault() { play(); }
    void CrossFade(std::string name, float seconds) { crossFade(name, seconds); }
    void Stop() { stop(); }

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    struct Playing {
        int clip = -1;
        double time = 0;     // unwrapped clip seconds since the clip started
        float weight = 1;
        float fadeRate = 0;  // weight per second, negative while fading out
        bool fresh = true;   // events at time 0 still to fire
        bool ended = false;  // a once clip that reached its end this frame
    };
    struct Bound {
        std::vector<Ref<GameObject>> tracks; // per track
        std::vector<Binding> events;         // per event
        bool resolved = false;
    };
    struct Fired {
        double at;
        int clip;
        size_t event;
    };

    int findClip(const std::string& name) const;
    const Playing* findPlaying(int clip) const;
    void bind(int clip);
    float localTime(const AnimationClip& c, double unwrapped) const;
    void advance(float dt);
    void collectEvents(const Playing& p, double from, double to, std::vector<Fired>& out) const;
    void applyPose();

    std::vector<Playing> playing_;
    std::vector<Bound> bound_; // per clip
    bool paused_ = false;
};

} // namespace iw

#pragma once
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace iw {

class AudioSystem;

// A sound emitter on an object. Field changes reach the mixer at once on play and otherwise
// by the end of the frame.
// play: a paused source resumes where it was; a stopped or playing one starts from the top.
// pause keeps the position, stop rewinds. isPlaying is about the source's own clip, not its
// one-shots. Spatial sources follow their object and only position mono clips; a stereo clip
// plays flat. Disabling the component or its object stops it; enabling it again replays a
// playOnAwake source.
class AudioSource : public Component {
public:
    static constexpr int kMaxOneShots = 6;

    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;      // 0..1
    float pitch = 1.0f;       // playback rate; also applies to one-shots
    bool loop = false;
    bool spatial = false;
    bool playOnAwake = true;
    bool mute = false;        // keeps playing, silently
    float minDistance = 1.0f; // spatial: full level up to here, then inverse distance
    float maxDistance = 500.0f;
    // "effects" (default) or "music": music gives way while the mix is ducked (AudioSystem::duck).
    std::string bus = "effects";

    void play();
    void pause();
    void unPause();
    void stop();
    bool isPlaying() const;
    bool isPaused() const;
    float time() const;
    void setTime(float seconds);

    // Plays `shot` on a voice of its own at volume × volumeScale, overlapping earlier shots;
    // when every voice is busy the oldest shot is cut.
    void playOneShot(std::shared_ptr<AudioClip> shot, float volumeScale = 1.0f);
    int oneShotsPlaying() const;

    // Called by the audio system.
    void sync();
    void releaseVoices();

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<AudioClip> clip;
        float scale = 1.0f;
        uint64_t startedAt = 0; // order of starts, to pick the oldest shot
        // What the mixer was last told; changes alone are sent.
        const AudioClip* sentClip = nullptr;
        float sentGain = -1, sentPitch = -1, sentMin = -1, sentMax = -1;
        int sentLoop = -1, sentSpatial = -1;
    };
    AudioBackend* mixer();
    bool ready(const char* what);
    bool positioned(const AudioClip* c) const;
    void send(Voice& v, bool looping);
    Voice* freeShotVoice();

    AudioSystem* system_ = nullptr;
    Voice main_;
    std::vector<Voice> shots_;
    uint64_t starts_ = 0;
    bool warnedStereo_ = false;
};

} // namespace iw

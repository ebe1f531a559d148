#pragma once
#include "engine/audio/AudioBackend.h"

#include <map>
#include <string>
#include <vector>

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace iw {

// OpenAL Soft. `device` plays on the system's output; `loopback` mixes only when asked to
// (render), at a fixed rate in float stereo (so the bus limiter sees overs), for deterministic
// tests and benchmarks. The device output runs through OpenAL Soft's own output limiter.
class OpenAlBackend final : public AudioBackend {
public:
    enum class Mode { device, loopback };
    static constexpr int kLoopbackRate = 44100;

    // Null (with the reason in `error`) when no device or context can be made.
    static std::unique_ptr<OpenAlBackend> open(Mode mode, std::string* error = nullptr);
    ~OpenAlBackend() override;

    const char* name() const override { return mode_ == Mode::device ? "openal" : "openal-loopback"; }
    Mode mode() const { return mode_; }
    int sampleRate() const { return rate_; }
    // Interleaved stereo float frames, unclipped; loopback only.
    void render(float* out, int frames);

    VoiceId createVoice(const std::string& label) override;
    void destroyVoice(VoiceId v) override;
    void setClip(VoiceId v, std::shared_ptr<const AudioClip> clip) override;
    void setGain(VoiceId v, float gain) override;
    void setPitch(VoiceId v, float pitch) override;
    void setLooping(VoiceId v, bool loop) override;
    void setSpatial(VoiceId v, bool spatial, float minDistance, float maxDistance) override;
    void setPosition(VoiceId v, const glm::vec3& position) override;
    void play(VoiceId v) override;
    void pause(VoiceId v) override;
    void stop(VoiceId v) override;
    VoiceState state(VoiceId v) const override;
    float playbackTime(VoiceId v) const override;
    void setPlaybackTime(VoiceId v, float seconds) override;
    void setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up) override;
    void setMasterGain(float gain) override;
    void update() override;

private:
    OpenAlBackend(Mode mode, ALCdevice* device, ALCcontext* context, int rate);
    unsigned bufferFor(const std::shared_ptr<const AudioClip>& clip);
    unsigned sourceOf(VoiceId v) const;

    struct Voice {
        unsigned source = 0;
        std::shared_ptr<const AudioClip> clip;
    };
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        unsigned buffer = 0;
    };
    Mode mode_;
    ALCdevice* device_;
    ALCcontext* context_;
    int rate_;
    std::map<VoiceId, Voice> voices_;
    std::map<uint64_t, Buffer> buffers_;
    VoiceId next_ = 1;
};

} // namespace iw

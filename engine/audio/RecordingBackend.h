#pragma once
#include "engine/audio/AudioBackend.h"

#include <map>

namespace iw {

// A mixer that makes no sound: it keeps each voice's state on the real-time clock (so clips end
// and loops wrap as they would) and writes every call to the "audio" journal, for headless runs,
// tests and the state dump.
class RecordingBackend final : public AudioBackend {
public:
    const char* name() const override { return "recording"; }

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

    size_t voiceCount() const { return voices_.size(); }
    float gain(VoiceId v) const;

private:
    struct Voice {
        std::string label;
        VoiceId id = 0;
        std::shared_ptr<const AudioClip> clip;
        float gain = 1, pitch = 1;
        bool loop = false, spatial = false;
        glm::vec3 position{0};
        VoiceState state = VoiceState::stopped;
        double offset = 0;    // clip seconds at `since`
        double since = 0;     // real time of the last state change
    };
    Voice* find(VoiceId v);
    const Voice* find(VoiceId v) const;
    void settle(Voice& v) const; // brings offset and state up to now
    void journal(const Voice& v, const char* op, nlohmann::json extra = nlohmann::json::object()) const;

    mutable std::map<VoiceId, Voice> voices_;
    VoiceId next_ = 1;
    glm::vec3 listener_{0};
    float master_ = 1;
};

} // namespace iw

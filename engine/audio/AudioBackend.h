#pragma once
#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace iw {

enum class VoiceState { stopped, playing, paused };

// A volume as the mixers take it, 0..1; NaN (which std::clamp lets through) is silence.
inline float unitVolume(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

// One playing channel of a back end; an AudioSource owns one voice for its clip and a few for
// overlapping one-shots.
using VoiceId = uint32_t;

// What the audio system asks of a mixer. Positions and directions are in engine axes
// (Y up, +Z forward, +X right); back ends convert to their own.
// play follows the usual mixer rules: a paused voice resumes, a stopped or playing one starts
// over. stop rewinds. A voice that reaches the end of a clip it does not loop stops by itself.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;

    virtual VoiceId createVoice(const std::string& label) = 0;
    virtual void destroyVoice(VoiceId v) = 0;
    // Stops the voice; null detaches the clip.
    virtual void setClip(VoiceId v, std::shared_ptr<const AudioClip> clip) = 0;
    virtual void setGain(VoiceId v, float gain) = 0;
    virtual void setPitch(VoiceId v, float pitch) = 0;
    virtual void setLooping(VoiceId v, bool loop) = 0;
    // Flat voices ignore position and listener; spatial ones attenuate from minDistance on.
    virtual void setSpatial(VoiceId v, bool spatial, float minDistance, float maxDistance) = 0;
    virtual void setPosition(VoiceId v, const glm::vec3& position) = 0;

    virtual void play(VoiceId v) = 0;
    virtual void pause(VoiceId v) = 0;
    virtual void stop(VoiceId v) = 0;
    virtual VoiceState state(VoiceId v) const = 0;
    virtual float playbackTime(VoiceId v) const = 0; // seconds into the clip
    virtual void setPlaybackTime(VoiceId v, float seconds) = 0;

    virtual void setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up) = 0;
    virtual void setMasterGain(float gain) = 0;
    // Once a frame: housekeeping such as freeing buffers of clips nobody holds.
    virtual void update() {}
};

} // namespace iw

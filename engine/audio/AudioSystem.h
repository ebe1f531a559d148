#pragma once
#include "engine/audio/AudioBackend.h"
#include "engine/audio/Limiter.h"
#include "engine/core/Engine.h"

#include <memory>
#include <vector>

namespace iw {

class AudioSource;
class AudioListener;

enum class AudioOutput {
    automatic, // the sound device; the recording back end when none opens
    device,    // the sound device, or the recording back end with a log line
    loopback,  // OpenAL Soft mixing into memory (render)
    recording, // no mixer: every call goes to the "audio" journal
};

// Owns the mixer and keeps the scene's sources and listener in step with it. Add it to the
// engine (engine.addSystem) so the listener and spatial sources follow their objects each frame.
// The last system made is the one sources use; with none, they use a process-wide recording one.
class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(AudioOutput output = AudioOutput::automatic);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem& current();

    AudioBackend& backend() { return *backend_; }
    AudioOutput output() const { return output_; } // what was actually opened
    bool isRecording() const { return output_ == AudioOutput::recording; }

    // Loopback only: mixes `frames` stereo frames at sampleRate() through the bus limiter;
    // empty otherwise.
    std::vector<int16_t> render(int frames);
    int sampleRate() const;
    // Loudest sample the mixer gave the limiter so far (linear, may exceed 1), and the deepest
    // gain the limiter applied (1 = never touched).
    float peakBeforeLimiter() const { return peakIn_; }
    float limiterLowestGain() const { return static_cast<float>(limiter_.lowestGain()); }

    void setMasterVolume(float volume);
    float masterVolume() const { return master_; }

    // The mix bus: headroom under full scale for everything, a limiter at kLimiterCeiling after
    // it, and ducking of the music bus.
    static constexpr float kLimiterCeiling = 0.891f; // -1 dBFS
    void setHeadroom(float db);
    float headroomDb() const { return headroomDb_; }
    // Lowers the music bus by `depthDb` (negative) within a few milliseconds, holds it for
    // `holdSeconds` of real time and lets it back over `releaseSeconds`. A deeper or longer duck
    // extends one in progress.
    void duck(float depthDb, float holdSeconds, float releaseSeconds = 0.8f);
    float musicBusGain() const { return musicGain_; }

    void lateFrame() override;
    void sceneWillUnload(Scene&) override;

    // Bookkeeping of the components.
    void attach(AudioSource* s);
    void detach(AudioSource* s);
    void listenerEnabled(AudioListener* l);
    void listenerDisabled(AudioListener* l);
    AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.back(); }

private:
    void applyMaster();
    void stepDuck(float dt);

    std::unique_ptr<AudioBackend> backend_;
    AudioOutput output_;
    float master_ = 1;
    float headroomDb_ = 0;
    float duckDb_ = 0, duckDepth_ = 0, duckHold_ = 0, duckRelease_ = 0.8f;
    float musicGain_ = 1;
    Limiter limiter_{kLimiterCeiling, 66, 44100 * 0.08};
    float peakIn_ = 0;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_; // most recently enabled last
    AudioSystem* previous_;
};

} // namespace iw

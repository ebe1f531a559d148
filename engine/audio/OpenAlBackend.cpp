/*
 * Implements the mixer on OpenAL, with each voice id mapped to one OpenAL source and each clip id
 * to one buffer that voices share. open prepares the device and context and returns null on
 * failure, so a constructed object has both. Most calls look the voice up first and do nothing for
 * an unknown id. A voice holds its clip strongly while the buffer table holds it weakly, which
 * lets update delete buffers once nobody uses the clip. In loopback mode sound is produced only
 * when render is called.
 */
#include "engine/audio/OpenAlBackend.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

namespace iw {
namespace {

// OpenAL is right-handed with -Z ahead; the engine is left-handed with +Z ahead. Flipping Z
// maps one onto the other and keeps +X on the listener's right.
void toAl(const glm::vec3& v, float out[3]) {
    // The engine's (1, 2, 3) becomes (1, 2, -3). Positions and listener directions must both pass
    // through here, or front and back would disagree.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

} // namespace

// Each failure path releases what was opened so far and puts a reason in error when the caller
// gave a string.
std::unique_ptr<OpenAlBackend> OpenAlBackend::open(Mode mode, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<OpenAlBackend> {
        if (error) *error = why;
        return nullptr;
    };
    ALCdevice* device = nullptr;
    std::vector<ALCint> attrs;
    int rate = 0;
    if (mode == Mode::device) {
        // A null name asks for the default device.
        device = alcOpenDevice(nullptr);
        if (!device) return fail("no audio output device");
        attrs = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE};
    } else {
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!device) return fail("OpenAL Soft loopback device unavailable");
        if (!alcIsRenderFormatSupportedSOFT(device, kLoopbackRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            alcCloseDevice(device);
            return fail("loopback format float stereo unsupported");
        }
        rate = kLoopbackRate;
        // No HRTF and no limiter of OpenAL's own: the bus limiter comes after the render.
        attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                 ALC_FREQUENCY, kLoopbackRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
    }
    // OpenAL reads the attributes as key and value pairs up to a terminating zero.
    attrs.push_back(0);
    ALCcontext* context = alcCreateContext(device, attrs.data());
    if (!context || !alcMakeContextCurrent(context)) {
        // The context belongs to the device, so it is destroyed before the device is closed.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return fail("cannot create an OpenAL context");
    }
    // Device mode takes whatever rate the device runs at, which is asked for once the context
    // exists; 44100 stands in when the answer is not positive.
    if (rate == 0) {
        ALCint f = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &f);
        rate = f > 0 ? f : 44100;
    }
    // Inverse distance from a reference distance, clamped: the usual "logarithmic" roll-off.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(mode, device, context, rate));
}

OpenAlBackend::OpenAlBackend(Mode mode, ALCdevice* device, ALCcontext* context, int rate)
    : mode_(mode), device_(device), context_(context), rate_(rate) {}

// The order matters: OpenAL refuses to delete a buffer that a source still uses, so the sources
// are stopped, emptied and deleted first. The context must be current for those calls and is
// released before it is destroyed, and the device closes last.
OpenAlBackend::~OpenAlBackend() {
    alcMakeContextCurrent(context_);
    for (auto& [id, v] : voices_) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
    }
    for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

// out must have room for frames * 2 floats, left and right interleaved. Outside loopback mode it
// is filled with silence.
void OpenAlBackend::render(float* out, int frames) {
    if (mode_ != Mode::loopback) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    alcRenderSamplesSOFT(device_, out, frames);
}

// Returns 0 for an unknown voice, which the callers test as "no source".
unsigned OpenAlBackend::sourceOf(VoiceId v) const {
    auto it = voices_.find(v);
    return it == voices_.end() ? 0u : it->second.source;
}

// Uploads a clip's samples the first time it is used and afterwards returns the same buffer. The
// clip must not be null; setClip checks that before calling.
unsigned OpenAlBackend::bufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers_.find(clip->id());
    if (it != buffers_.end()) return it->second.buffer;
    ALuint buf = 0;
    alGenBuffers(1, &buf);
    const auto& s = clip->samples();
    // OpenAL wants the size in bytes, so the count of 16-bit samples is doubled. Any channel count
    // other than 1 is uploaded as stereo.
    alBufferData(buf, clip->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, s.data(),
                 static_cast<ALsizei>(s.size() * sizeof(int16_t)), clip->sampleRate());
    buffers_[clip->id()] = Buffer{clip, buf};
    return buf;
}

VoiceId OpenAlBackend::createVoice(const std::string&) {
    ALuint src = 0;
    // Clears an error left by an earlier call, so the check below judges only the creation of this
    // source.
    alGetError();
    alGenSources(1, &src);
    if (alGetError() != AL_NO_ERROR) return 0; // out of sources: the caller plays nothing
    alSourcef(src, AL_REFERENCE_DISTANCE, 1.0f);
    // A new voice starts relative to the listener, which makes it flat until setSpatial says
    // otherwise.
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    VoiceId id = next_++;
    voices_[id] = Voice{src, nullptr};
    return id;
}

// Leaves the buffer alone, as other voices may share it; emptying the source lets update delete
// the buffer later.
void OpenAlBackend::destroyVoice(VoiceId v) {
    auto it = voices_.find(v);
    if (it == voices_.end()) return;
    alSourceStop(it->second.source);
    alSourcei(it->second.source, AL_BUFFER, 0);
    alDeleteSources(1, &it->second.source);
    voices_.erase(it);
}

void OpenAlBackend::setClip(VoiceId v, std::shared_ptr<const AudioClip> clip) {
    auto it = voices_.find(v);
    if (it == voices_.end()) return;
    ALuint src = it->second.source;
    // OpenAL rejects a buffer change on a playing or paused source, so the voice is stopped first
    // and needs a new play afterwards.
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, clip ? static_cast<ALint>(bufferFor(clip)) : 0);
    // Holding the clip keeps update from deleting the buffer while this source uses it.
    it->second.clip = std::move(clip);
}

void OpenAlBackend::setGain(VoiceId v, float gain) {
    if (unsigned s = sourceOf(v)) alSourcef(s, AL_GAIN, gain);
}

void OpenAlBackend::setPitch(VoiceId v, float pitch) {
    if (unsigned s = sourceOf(v)) alSourcef(s, AL_PITCH, pitch);
}

void OpenAlBackend::setLooping(VoiceId v, bool loop) {
    if (unsigned s = sourceOf(v)) alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlBackend::setSpatial(VoiceId v, bool spatial, float minDistance, float maxDistance) {
    unsigned s = sourceOf(v);
    if (!s) return;
    if (spatial) {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(s, AL_REFERENCE_DISTANCE, std::max(minDistance, 0.01f));
        // The far limit is never below minDistance. With distances 1 and 500, a sound 4 units away
        // plays at 1/4, and beyond 500 the level stays at 1/500.
        alSourcef(s, AL_MAX_DISTANCE, std::max(maxDistance, minDistance));
        alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        // Relative at the origin: heard at full level, centred, wherever the listener is.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0, 0, 0);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    }
}

void OpenAlBackend::setPosition(VoiceId v, const glm::vec3& position) {
    unsigned s = sourceOf(v);
    if (!s) return;
    ALint relative = AL_FALSE;
    alGetSourcei(s, AL_SOURCE_RELATIVE, &relative);
    // A flat voice must stay at the origin: OpenAL would read a world position as an offset from
    // the listener and pan the sound.
    if (relative) return;
    float p[3];
    toAl(position, p);
    alSourcefv(s, AL_POSITION, p);
}

void OpenAlBackend::play(VoiceId v) {
    auto it = voices_.find(v);
    // OpenAL resumes a paused source and restarts a playing one from the top, which is the
    // behaviour AudioSource::play relies on. A voice without a clip is left alone.
    if (it != voices_.end() && it->second.clip) alSourcePlay(it->second.source);
}

void OpenAlBackend::pause(VoiceId v) {
    if (unsigned s = sourceOf(v)) alSourcePause(s);
}

void OpenAlBackend::stop(VoiceId v) {
    if (unsigned s = sourceOf(v)) {
        alSourceStop(s);
        // Rewinding puts the source back in its initial state, which state reports as stopped.
        alSourceRewind(s);
    }
}

VoiceState OpenAlBackend::state(VoiceId v) const {
    unsigned s = sourceOf(v);
    if (!s) return VoiceState::stopped;
    ALint st = AL_INITIAL;
    alGetSourcei(s, AL_SOURCE_STATE, &st);
    if (st == AL_PLAYING) return VoiceState::playing;
    if (st == AL_PAUSED) return VoiceState::paused;
    // Covers sources never played as well as those that ran to their end, so a finished one-shot's
    // voice counts as free again.
    return VoiceState::stopped;
}

float OpenAlBackend::playbackTime(VoiceId v) const {
    unsigned s = sourceOf(v);
    if (!s) return 0;
    ALfloat t = 0;
    alGetSourcef(s, AL_SEC_OFFSET, &t);
    return t;
}

void OpenAlBackend::setPlaybackTime(VoiceId v, float seconds) {
    // Negative times are raised to 0, as OpenAL does not accept a negative offset.
    if (unsigned s = sourceOf(v)) alSourcef(s, AL_SEC_OFFSET, std::max(seconds, 0.0f));
}

void OpenAlBackend::setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up) {
    float p[3];
    toAl(position, p);
    alListenerfv(AL_POSITION, p);
    float f[3], u[3];
    toAl(forward, f);
    toAl(up, u);
    // OpenAL expects the forward vector first and the up vector after it in one array.
    const float orientation[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenAlBackend::setMasterGain(float gain) { alListenerf(AL_GAIN, gain); }

void OpenAlBackend::update() {
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        // An expired clip has no voice left holding it, so its buffer is on no source and can be
        // deleted.
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.buffer);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace iw

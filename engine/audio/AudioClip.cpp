/*
 * Decodes WAV files to 16-bit samples and shares each clip among those who ask for it by the same
 * name. load tries the cache, then resolve finds the file and loadFile decodes it; scene fields go
 * through load too. The cache holds weak pointers, so a clip lives only as long as its users hold
 * it.
 */
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>

namespace iw {
namespace {

std::vector<std::string>& searchPaths() {
    static std::vector<std::string> paths;
    return paths;
}

std::map<std::string, std::weak_ptr<AudioClip>>& cache() {
    static std::map<std::string, std::weak_ptr<AudioClip>> c;
    return c;
}

std::string resolve(const std::string& nameOrPath, std::string* why) {
    // Folders keep the order in which they were added; the generated one comes last.
    std::vector<std::filesystem::path> folders(searchPaths().begin(), searchPaths().end());
#ifdef IRONWING_GENERATED_ASSET_DIR
    // Sounds are synthesised at build time: a build finds its own without being told.
    folders.emplace_back(IRONWING_GENERATED_ASSET_DIR);
#endif
    return Assets::findMedia(nameOrPath, folders, why).string();
}

// Atomic, so clips made on different threads still get different ids.
std::atomic<uint64_t> nextId{1};

} // namespace

// The channel count is limited to 1 or 2 but the samples are not mixed, so they must already be
// interleaved that way. A rate that is not positive becomes 44100, which keeps length() from
// dividing by zero. Seven stereo samples are cut to six.
AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> samples)
    : name_(std::move(name)), id_(nextId++), channels_(channels < 2 ? 1 : 2),
      sampleRate_(sampleRate > 0 ? sampleRate : 44100), samples_(std::move(samples)) {
    // A dangling half frame would read past the end in the mixer.
    samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<AudioClip> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &bytes)) return fail(SDL_GetError());

    // OpenAL takes only 8/16-bit mono or stereo; settle on 16-bit so every back end sees one format.
    const Uint8 outChannels = spec.channels == 1 ? 1 : 2;
    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, outChannels, spec.freq);
    if (built < 0) {
        SDL_FreeWAV(data);
        return fail(SDL_GetError());
    }
    // SDL converts in place and needs room for the largest step: 1000 bytes of 8-bit sound grow to
    // 2000 as 16-bit.
    std::vector<Uint8> work(static_cast<size_t>(bytes) * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(work.data(), data, bytes);
    // Freed as soon as it is copied, so the exits below have nothing to release.
    SDL_FreeWAV(data);
    size_t outBytes = bytes;
    // 1 means a conversion is needed; at 0 the data already has the wanted format and is used as
    // it is.
    if (built == 1) {
        cvt.buf = work.data();
        cvt.len = static_cast<int>(bytes);
        if (SDL_ConvertAudio(&cvt) < 0) return fail(SDL_GetError());
        outBytes = static_cast<size_t>(cvt.len_cvt);
    }
    std::vector<int16_t> samples(outBytes / sizeof(int16_t));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(int16_t));
    if (samples.empty()) return fail("no samples");
    return std::make_shared<AudioClip>(path, outChannels, spec.freq, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::load(const std::string& nameOrPath) {
    auto& c = cache();
    if (auto it = c.find(nameOrPath); it != c.end())
        if (auto clip = it->second.lock()) return clip;
    std::string error;
    std::string path = resolve(nameOrPath, &error);
    auto clip = path.empty() ? nullptr : loadFile(path, &error);
    if (!clip) {
        log::error("cannot load audio clip '{}': {}", nameOrPath, error);
        return nullptr;
    }
    // The name asked for replaces the resolved path, so writing the field gives back what the
    // scene data said.
    clip->name_ = nameOrPath;
    // Replaces an expired entry, if there is one. Failures are not stored, so the next request
    // tries the file again.
    c[nameOrPath] = clip;
    return clip;
}

void AudioClip::addSearchPath(const std::string& dir) { searchPaths().push_back(dir); }
void AudioClip::clearSearchPaths() { searchPaths().clear(); }
// Clips in use stay valid, but loading the same name again makes a second clip with a new id.
void AudioClip::clearCache() { cache().clear(); }

void FieldTraits<std::shared_ptr<AudioClip>>::read(std::shared_ptr<AudioClip>& v, const json& j, FieldContext*) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) throw FieldError("expected an audio clip name, got " + jsonKind(j));
    v = AudioClip::load(j.get<std::string>());
    if (!v) throw FieldError("cannot load audio clip '" + j.get<std::string>() + "'");
}

} // namespace iw

#pragma once
#include "engine/core/FieldTraits.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iw {

// Decoded sound: interleaved signed 16-bit samples, mono or stereo, at the file's own rate
// (the mixer resamples). Shared between sources; back ends keep their buffer while one lives.
class AudioClip {
public:
    AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> samples);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Loads a WAV file (any format SDL reads; more than two channels are mixed down to stereo,
    // float and 32-bit data converted to 16-bit). `nameOrPath` is a path, or a name looked up
    // under each search path in turn. Results are cached by the name asked for. Returns null and
    // logs the reason when the file is missing or unreadable.
    static std::shared_ptr<AudioClip> load(const std::string& nameOrPath);
    static std::shared_ptr<AudioClip> loadFile(const std::string& path, std::string* error = nullptr);
    static void addSearchPath(const std::string& dir);
    static void clearSearchPaths();
    static void clearCache();

    const std::string& name() const { return name_; }
    uint64_t id() const { return id_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int frames() const { return static_cast<int>(samples_.size()) / channels_; }
    float length() const { return static_cast<float>(frames()) / static_cast<float>(sampleRate_); }
    const std::vector<int16_t>& samples() const { return samples_; }

private:
    std::string name_;
    uint64_t id_;
    int channels_;
    int sampleRate_;
    std::vector<int16_t> samples_;
};

// Clip fields in scene data are names such as "audio/coin.wav", or null.
template <>
struct FieldTraits<std::shared_ptr<AudioClip>> {
    static constexpr const char* name = "audioClip";
    static void read(std::shared_ptr<AudioClip>& v, const json& j, FieldContext*);
    static json write(const std::shared_ptr<AudioClip>& v) { return v ? json(v->name()) : json(nullptr); }
};

} // namespace iw

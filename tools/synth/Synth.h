#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The game's sound effects and music, made from code at build time.
namespace iw::synth {

// How loud a kind of sound is made, as integrated loudness of the clip alone.
struct SoundClass {
    const char* name;
    double lufs;
};
// Explosions and the player's weapons on top, enemy cues clearly audible, UI lowest, music
// under the effects. Every clip also stays under kTruePeakCeiling.
const std::vector<SoundClass>& soundClasses();
constexpr double kTruePeakCeiling = -1.0; // dBTP

struct Sound {
    std::string name;   // file stem, e.g. "coin"
    std::string soundClass;
    double targetLufs = 0;
    int channels = 1;   // effects are mono (so they can be placed in 3D), music stereo
    bool loops = false; // the last sample flows into the first
    std::vector<float> samples; // interleaved, -1..1
    double seconds() const;
    float peak() const;
    float rms() const;
};

// Every sound the game uses, in a fixed order.
const std::vector<std::string>& soundNames();
// Renders one by name (empty Sound for an unknown name). Same output on every run.
Sound render(const std::string& name);

// 16-bit PCM WAV.
std::vector<uint8_t> encodeWav(const Sound& s);
bool writeWav(const std::string& path, const Sound& s);

} // namespace iw::synth

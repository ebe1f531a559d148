/*
 * Turns a rendered sound into the bytes of a 16-bit PCM WAV file and derives its length and levels
 * from the samples. Writing to disk first builds the whole file in memory through the encoder,
 * which appends header and samples with the small byte helpers.
 */
#include "tools/synth/Dsp.h"
#include "tools/synth/Synth.h"

#include <fstream>

namespace iw::synth {
namespace {
// Shifting the value out low byte first gives the little-endian order RIFF needs on any host.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void tag(std::vector<uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}
} // namespace

// Samples are interleaved, so the count is divided by channels, which must not be zero.
double Sound::seconds() const { return static_cast<double>(samples.size()) / channels / kRate; }

float Sound::peak() const {
    float p = 0;
    for (float v : samples) p = std::max(p, std::abs(v));
    return p;
}

float Sound::rms() const {
    // Avoids 0/0, which would return NaN.
    if (samples.empty()) return 0;
    double sum = 0;
    for (float v : samples) sum += static_cast<double>(v) * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

std::vector<uint8_t> encodeWav(const Sound& s) {
    const uint32_t dataBytes = static_cast<uint32_t>(s.samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    tag(b, "RIFF");
    // Counts what follows this field: the 44-byte header less its first 8 bytes, plus the samples.
    put32(b, 36 + dataBytes);
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<uint16_t>(s.channels));
    put32(b, kRate);
    put32(b, static_cast<uint32_t>(kRate * s.channels * 2));
    put16(b, static_cast<uint16_t>(s.channels * 2));
    put16(b, 16);
    tag(b, "data");
    put32(b, dataBytes);
    for (float v : s.samples) {
        // Clamping first keeps the cast in range: 1.5 becomes 32767 and -1 becomes -32767.
        long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        put16(b, static_cast<uint16_t>(static_cast<int16_t>(q)));
    }
    return b;
}

bool writeWav(const std::string& path, const Sound& s) {
    std::vector<uint8_t> bytes = encodeWav(s);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream false here.
    return static_cast<bool>(f);
}

} // namespace iw::synth

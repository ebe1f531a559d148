#pragma once
#include "../core/Fixture.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

#include <cmath>
#include <memory>
#include <vector>

namespace iw::test {

// A clip of a sine tone, made in memory.
inline std::shared_ptr<AudioClip> toneClip(double seconds, double hz = 440, float amplitude = 0.5f, int channels = 1,
                                           int rate = 44100) {
    const int n = static_cast<int>(seconds * rate);
    std::vector<int16_t> s;
    for (int i = 0; i < n; ++i) {
        auto v = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)));
        s.push_back(v);
        if (channels == 2) s.push_back(0); // stereo: tone on the left only
    }
    return std::make_shared<AudioClip>("tone", channels, rate, std::move(s));
}

inline double rms(const std::vector<int16_t>& stereo, int channel) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2, ++n) sum += double(stereo[i]) * stereo[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) / 32768.0 : 0.0;
}

// An engine with an audio system on the chosen output; `advance` moves the game clock and, on
// loopback, mixes the same stretch of audio, so both back ends see time pass alike.
class AudioTest : public EngineTest {
protected:
    explicit AudioTest(AudioOutput out = AudioOutput::recording) : audio(out) { engine.addSystem(&audio); }
    ~AudioTest() override { engine.removeSystem(&audio); }

    void advance(double seconds) {
        const int n = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) {
            engine.frame(1.0 / 60);
            if (audio.output() == AudioOutput::loopback) audio.render(audio.sampleRate() / 60);
        }
    }

    AudioSource* source(std::shared_ptr<AudioClip> clip, const std::string& name = "Speaker") {
        auto* o = scene->createObject(name);
        auto* s = o->addComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = std::move(clip);
        return s;
    }

    AudioSystem audio;
};

} // namespace iw::test

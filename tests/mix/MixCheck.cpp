// Mixes the audio journal of a game run again through OpenAL Soft's loopback and the mix bus,
// as the player would have heard it, and checks the result:
//   - the output never goes over the bus ceiling (-1 dBFS), and the limiter has little to do
//     (the headroom and the ducking keep the mix itself within kMaxLimiting of the ceiling);
//   - the music really gives way under blasts;
//   - the gameplay music starts from the top once per attempt (a scene load makes a new
//     voice) and no more, however often dialogs close or the game resumes.
// Usage: mix_check STATE_DUMP.json ATTEMPTS
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "tools/synth/Loudness.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace {

constexpr double kMaxLimiting = 6.0; // dB

glm::vec3 vec(const nlohmann::json& j) { return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()}; }
double db(double v) { return v > 0 ? 20.0 * std::log10(v) : -120.0; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STATE_DUMP.json ATTEMPTS\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
    if (dump.is_discarded() || !dump.contains("journal")) {
        std::fprintf(stderr, "mix_check: %s is not a state dump\n", argv[1]);
        return 2;
    }
    const int attempts = std::stoi(argv[2]);
    const nlohmann::json& journal = dump["journal"].value("audio", nlohmann::json::array());
    iw::AudioClip::addSearchPath(IRONWING_GENERATED_ASSET_DIR);

    iw::AudioSystem audio(iw::AudioOutput::loopback);
    if (audio.output() != iw::AudioOutput::loopback) {
        std::fprintf(stderr, "mix_check: no OpenAL Soft loopback device\n");
        return 1;
    }
    iw::AudioBackend& mixer = audio.backend();
    const int rate = audio.sampleRate();
    std::map<int, iw::VoiceId> voices;
    long rendered = 0;
    int peak = 0;
    std::vector<float> mix;
    auto renderTo = [&](double seconds) {
        const long until = std::lround(seconds * rate);
        while (rendered < until) {
            const int n = static_cast<int>(std::min<long>(until - rendered, 1024));
            for (int16_t v : audio.render(n)) {
                peak = std::max(peak, std::abs(static_cast<int>(v)));
                mix.push_back(static_cast<float>(v) / 32768.0f);
            }
            rendered += n;
        }
    };

    std::map<int, int> gameplayStarts; // voice id -> starts from the top
    // Ducking: the gameplay music's gain in the second after a blast against its gain before.
    double musicGain = 0, lowestDuckedGain = 1e9, lastReal = 0, blastAt = -1e9, gainAtBlast = 0;
    int failures = 0;
    for (const nlohmann::json& e : journal) {
        const std::string op = e.value("op", "");
        lastReal = e.value("real", lastReal);
        renderTo(lastReal);
        if (op == "master") {
            mixer.setMasterGain(e["gain"].get<float>());
            continue;
        }
        const int id = e.value("id", 0);
        iw::VoiceId& v = voices[id];
        if (v == 0) v = mixer.createVoice(e.value("voice", ""));
        const bool gameplay = e.value("voice", "").ends_with("SoundManager/Gp");
        if (op == "clip") {
            mixer.setClip(v, e.contains("clip") ? iw::AudioClip::load(e["clip"].get<std::string>()) : nullptr);
        } else if (op == "gain") {
            mixer.setGain(v, e["gain"].get<float>());
            if (gameplay) {
                musicGain = e["gain"].get<float>();
                if (lastReal - blastAt < 1.0 && gainAtBlast > 0)
                    lowestDuckedGain = std::min(lowestDuckedGain, musicGain / gainAtBlast);
            }
        } else if (op == "pitch") {
            mixer.setPitch(v, e["pitch"].get<float>());
        } else if (op == "loop") {
            mixer.setLooping(v, e["loop"].get<bool>());
        } else if (op == "spatial") {
            mixer.setSpatial(v, e["spatial"].get<bool>(), e["minDistance"].get<float>(), e["maxDistance"].get<float>());
        } else if (op == "play") {
            if (e.contains("listener")) mixer.setListener(vec(e["listener"]), {0, 0, 1}, {0, 1, 0});
            if (e.contains("position")) mixer.setPosition(v, vec(e["position"]));
            mixer.play(v);
            if (gameplay && !e.value("resumed", false)) ++gameplayStarts[id];
            if (e.value("voice", "").find("BlastSound") != std::string::npos && lastReal - blastAt > 1.0) {
                blastAt = lastReal;
                gainAtBlast = musicGain;
            }
        } else if (op == "pause") {
            mixer.pause(v);
        } else if (op == "stop") {
            mixer.stop(v);
        } else if (op == "seek") {
            mixer.setPlaybackTime(v, e["time"].get<float>());
        }
    }
    renderTo(lastReal + 4.0);

    const double out = peak / 32767.0, before = audio.peakBeforeLimiter(), limiting = -db(audio.limiterLowestGain());
    std::printf("mix_check: %zu journal entries, %.1f s mixed, %.1f LUFS\n", journal.size(), rendered / double(rate),
                iw::synth::measure(mix, 2, rate).integrated);
    std::printf("  output peak %.2f dBFS (ceiling %.2f), mix before the limiter %.2f dBFS, limiter at most %.2f dB\n",
                db(out), db(iw::AudioSystem::kLimiterCeiling), db(before), limiting);
    std::printf("  music under blasts: %.1f dB; gameplay music starts per attempt:", db(lowestDuckedGain));
    for (auto& [id, n] : gameplayStarts) std::printf(" %d", n);
    std::printf("\n");

    auto fail = [&](const char* what) {
        std::fprintf(stderr, "mix_check: %s\n", what);
        ++failures;
    };
    if (rendered < rate) fail("less than a second of sound in the journal");
    if (out > iw::AudioSystem::kLimiterCeiling + 2.0 / 32767) fail("the output goes over the ceiling");
    if (limiting > kMaxLimiting) fail("the limiter works too hard: the mix itself is too loud");
    if (lowestDuckedGain > 0.5) fail("the music does not give way under blasts");
    if (static_cast<int>(gameplayStarts.size()) != attempts) fail("the gameplay music does not start once in each attempt");
    for (auto& [id, n] : gameplayStarts)
        if (n != 1) fail("the gameplay music starts from the top more than once in an attempt");
    return failures == 0 ? 0 : 1;
}

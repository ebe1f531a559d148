#include "engine/audio/Limiter.h"
#include "tools/synth/Loudness.h"
#include "tools/synth/Render.h"
#include "tools/synth/Synth.h"

#include <stdexcept>

namespace iw::synth {
namespace {

const Recipe* findRecipe(const std::string& name) {
    for (const auto* list : {&effectRecipes(), &musicRecipes()})
        for (const Recipe& r : *list)
            if (name == r.name) return &r;
    return nullptr;
}

constexpr double kMaxLimiting = 10.0; // dB of gain reduction a clip may take

double targetOf(const char* cls) {
    for (const SoundClass& c : soundClasses())
        if (std::string(c.name) == cls) return c.lufs;
    throw std::logic_error(std::string("synth: unknown sound class ") + cls);
}

// Rumble below hearing only eats headroom; loops are filtered around their seam.
void removeDc(Buf& b, bool loops) {
    OnePole lp;
    auto f = [&](double x) { return x - lp.low(x, 18.0); };
    if (loops) {
        b = processLooped(b, f);
    } else {
        for (double& v : b) v = f(v);
    }
}

void fadeTail(Buf& b) {
    const size_t n = std::min<size_t>(b.size(), static_cast<size_t>(frames(0.006)));
    for (size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(n);
}

std::vector<float> interleave(const Raw& raw, double gain) {
    std::vector<float> out;
    out.reserve(raw.left.size() * (raw.stereo ? 2 : 1));
    for (size_t i = 0; i < raw.left.size(); ++i) {
        out.push_back(static_cast<float>(raw.left[i] * gain));
        if (raw.stereo) out.push_back(static_cast<float>(raw.right[i] * gain));
    }
    return out;
}

// Gain then the limiter at `ceiling`. A loop goes through twice so the limiter's state at the
// seam is the one its end leaves, and is turned back by the limiter's delay.
std::vector<float> limited(const Raw& raw, double gain, double ceiling, double* lowest) {
    const size_t n = raw.left.size(), ch = raw.stereo ? 2 : 1;
    Limiter lim(ceiling, frames(0.0015), frames(0.03));
    const size_t lat = static_cast<size_t>(lim.latency());
    std::vector<float> out(n * ch);
    auto in = [&](size_t i, bool right) { return (right && raw.stereo ? raw.right[i] : raw.left[i]) * gain; };
    auto put = [&](size_t j, std::pair<double, double> y) {
        out[j * ch] = static_cast<float>(y.first);
        if (ch == 2) out[j * ch + 1] = static_cast<float>(y.second);
    };
    if (raw.loops) {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < n; ++i) {
                auto y = lim.process(in(i, false), in(i, true));
                if (pass == 1) put((i + n - lat % n) % n, y);
            }
    } else {
        for (size_t i = 0; i < n + lat; ++i) {
            auto y = i < n ? lim.process(in(i, false), in(i, true)) : lim.process(0, 0);
            if (i >= lat) put(i - lat, y);
        }
    }
    *lowest = lim.lowestGain();
    return out;
}

} // namespace

const std::vector<SoundClass>& soundClasses() {
    static const std::vector<SoundClass> classes = {
        {"explosion", -13.0}, {"weapon", -14.0}, {"robot", -16.0}, {"enemy", -16.0}, {"impact", -17.0},
        {"world", -19.0},     {"alert", -19.0},  {"jingle", -18.0}, {"music", -21.0}, {"ui", -24.0},
    };
    return classes;
}

const std::vector<std::string>& soundNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Recipe& r : effectRecipes()) out.emplace_back(r.name);
        for (const Recipe& r : musicRecipes()) out.emplace_back(r.name);
        return out;
    }();
    return names;
}

Sound render(const std::string& name) {
    Sound s;
    const Recipe* recipe = findRecipe(name);
    if (!recipe) return s;
    Raw raw = recipe->make();
    removeDc(raw.left, raw.loops);
    if (raw.stereo) removeDc(raw.right, raw.loops);
    if (!raw.loops) {
        fadeTail(raw.left);
        if (raw.stereo) fadeTail(raw.right);
    }
    const int channels = raw.stereo ? 2 : 1;
    const double target = targetOf(recipe->soundClass);
    const double tpLimit = dbGain(kTruePeakCeiling - 0.1);

    // Gain to the class's loudness; the limiter keeps the peaks under the ceiling and the next
    // round makes up what it took, but never beyond kMaxLimiting: a clip that needs more has
    // too little body for its class and misses its target (the tests say so).
    double gain = 1.0, ceiling = dbGain(kTruePeakCeiling - 0.3);
    Loudness first = measure(interleave(raw, 1.0), channels, kRate);
    if (first.integrated > -119) gain = dbGain(target - first.integrated);
    std::vector<float> out;
    for (int round = 0; round < 12; ++round) {
        double lowest = 1.0;
        out = limited(raw, gain, ceiling, &lowest);
        Loudness m = measure(out, channels, kRate);
        const double tp = dbGain(m.truePeak);
        const bool loudOk = std::abs(m.integrated - target) < 0.25;
        if (tp > tpLimit) ceiling *= tpLimit / tp;
        if (loudOk && tp <= tpLimit) break;
        const double more = target - m.integrated;
        if (more > 0 && gainDb(lowest) < -kMaxLimiting) {
            if (tp <= tpLimit) break;
            continue;
        }
        gain *= dbGain(more);
    }

    s.name = name;
    s.soundClass = recipe->soundClass;
    s.targetLufs = target;
    s.loops = raw.loops;
    s.channels = channels;
    s.samples = std::move(out);
    return s;
}

} // namespace iw::synth

/*
 * Supplies the per-sample arithmetic of the synthesizer: seeded noise, oscillators, filters,
 * envelopes, a reverb and a plucked string. Oscillators, filters and the reverb keep state between
 * calls, so a signal needs an instance of its own, fed in time order with one call per sample. The
 * envelopes are plain functions of time in seconds and can be asked for any t.
 */
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// Small building blocks for the sound generator. Everything is deterministic: noise comes from
// seeded generators, never from the clock.
namespace iw::synth {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

inline int frames(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }
inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
inline double dbGain(double db) { return std::pow(10.0, db / 20.0); }

class Rng {
public:
    // The xorshift state must not be zero, or it would stay zero; the added constant makes seed 0
    // usable.
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    uint64_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    // Keeps the top 53 bits, as many as a double holds exactly, so the result cannot round up to
    // 1.0.
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double bipolar() { return uniform() * 2.0 - 1.0; }
    double range(double a, double b) { return a + (b - a) * uniform(); }

private:
    uint64_t s_;
};

// Band-limited step correction, so saws and squares do not alias into whistles.
inline double polyBlep(double t, double dt) {
    // Just after the wrap t runs from 0 to dt and the result from -1 to 0; just before the wrap
    // the result climbs from 0 to 1. Subtracted from a saw, this makes both ends of the jump meet
    // at 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Phase accumulator; frequency may change every sample.
class Osc {
public:
    explicit Osc(double phase = 0) : phase_(phase) {}
    double sine(double hz) { return std::sin(kTwoPi * advance(hz)); }
    double saw(double hz) {
        double dt = hz / kRate;
        double p = advance(hz);
        return 2.0 * p - 1.0 - polyBlep(p, dt);
    }
    double square(double hz, double width = 0.5) {
        double dt = hz / kRate;
        double p = advance(hz);
        double v = p < width ? 1.0 : -1.0;
        v += polyBlep(p, dt);
        // The falling edge sits at p = width, so the phase is shifted to make the wrap land there:
        // with width 0.5, p = 0.5 gives 0.
        v -= polyBlep(std::fmod(p + 1.0 - width, 1.0), dt);
        return v;
    }
    double triangle(double hz) {
        double p = advance(hz);
        return 1.0 - 4.0 * std::abs(p - 0.5);
    }

private:
    // Hands back the phase before stepping, so the first sample uses the starting phase.
    double advance(double hz) {
        double p = phase_;
        phase_ += hz / kRate;
        phase_ -= std::floor(phase_);
        return p;
    }
    double phase_;
};

// Topology-preserving state-variable filter: stable under fast cutoff sweeps.
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    Out process(double x, double cutoffHz, double q = 0.707) {
        // The tangent below runs off to infinity at half the sample rate, so the cutoff stops at
        // 19845 Hz.
        cutoffHz = std::clamp(cutoffHz, 10.0, kRate * 0.45);
        const double g = std::tan(kPi * cutoffHz / kRate);
        // The band output peaks at a gain of q, so narrow bands also come out louder.
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + g * a1 * v3;
        const double v2 = ic2_ + g * v1;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2};
    }
    double low(double x, double hz, double q = 0.707) { return process(x, hz, q).low; }
    double band(double x, double hz, double q = 0.707) { return process(x, hz, q).band; }
    double high(double x, double hz, double q = 0.707) { return process(x, hz, q).high; }

private:
    double ic1_ = 0, ic2_ = 0;
};

class OnePole {
public:
    double low(double x, double hz) {
        const double a = 1.0 - std::exp(-kTwoPi * hz / kRate);
        y_ += a * (x - y_);
        return y_;
    }
    // Runs low() underneath, so calling both for one sample would advance the state twice.
    double high(double x, double hz) { return x - low(x, hz); }

private:
    double y_ = 0;
};

// Attack-decay-sustain-release level at time t of a note held for `hold` seconds.
inline double adsr(double t, double a, double d, double s, double r, double hold) {
    auto level = [&](double u) {
        // The strict comparisons skip a zero-length attack or decay before its division.
        if (u < a) return u / a;
        if (u < a + d) return 1.0 - (1.0 - s) * (u - a) / d;
        return s;
    };
    if (t < 0) return 0;
    if (t < hold) return level(t);
    double rel = t - hold;
    if (rel >= r) return 0;
    // Fades from the level reached at release: with a = 0.04 and hold = 0.02 that is 0.5, not the
    // sustain level.
    return level(hold) * (1.0 - rel / r);
}

// Exponential decay to -60 dB after `t60` seconds.
inline double decay(double t, double t60) { return t < 0 ? 0 : std::exp(-6.907755 * t / t60); }

// Fast attack so that hits start cleanly instead of clicking.
inline double attack(double t, double seconds) { return t >= seconds ? 1.0 : std::max(t, 0.0) / seconds; }

inline double softClip(double x) { return std::tanh(x); }

// Freeverb-style room: parallel damped combs into series all-passes.
class Reverb {
public:
    explicit Reverb(double size = 0.84, double damp = 0.25, int spread = 0) {
        static const int combs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static const int passes[] = {556, 441, 341, 225};
        for (int c : combs) combs_.push_back({std::vector<double>(static_cast<size_t>(c + spread), 0.0), 0, 0});
        for (int a : passes) passes_.push_back({std::vector<double>(static_cast<size_t>(a + spread), 0.0), 0, 0});
        feedback_ = size;
        damp_ = damp;
    }
    double process(double x) {
        double out = 0;
        for (auto& c : combs_) {
            double y = c.buf[c.pos];
            c.store = y * (1.0 - damp_) + c.store * damp_;
            // Feedback must stay below 1 for the echoes to die. At 0.84 a steady input gains 0.015
            // / 0.16 per comb, about 0.75 over all eight.
            c.buf[c.pos] = x * 0.015 + c.store * feedback_;
            c.pos = (c.pos + 1) % c.buf.size();
            out += y;
        }
        for (auto& a : passes_) {
            double b = a.buf[a.pos];
            a.buf[a.pos] = out + b * 0.5;
            a.pos = (a.pos + 1) % a.buf.size();
            out = b - out;
        }
        return out;
    }

private:
    struct Line {
        std::vector<double> buf;
        size_t pos;
        double store;
    };
    std::vector<Line> combs_, passes_;
    double feedback_, damp_;
};

// Plucked string (Karplus-Strong) with a brightness control.
inline std::vector<double> pluck(double hz, double seconds, double brightness, Rng& rng) {
    const int n = frames(seconds);
    // At least 2, so that the averaging below has a real neighbour; 440 Hz gives 100 samples.
    const size_t period = std::max<size_t>(2, static_cast<size_t>(std::lround(kRate / hz)));
    std::vector<double> line(period);
    OnePole shape;
    for (auto& v : line) v = shape.low(rng.bipolar(), 800.0 + 9000.0 * brightness);
    std::vector<double> out(static_cast<size_t>(n));
    size_t pos = 0;
    const double keep = 0.996 - 0.01 * (1.0 - brightness);
    for (int i = 0; i < n; ++i) {
        size_t nextPos = (pos + 1) % period;
        double v = line[pos];
        // Averaging neighbours wears down the high partials first, and a keep below 1 makes the
        // rest fade.
        line[pos] = keep * 0.5 * (v + line[nextPos]);
        pos = nextPos;
        out[static_cast<size_t>(i)] = v;
    }
    return out;
}

} // namespace iw::synth

/*
 * Measures finished clips in decibels, with -120 standing for silence; the renderer sets its gain
 * and ceiling from the result. measure filters each channel through its own pair of biquads, sums
 * the squares per frame, averages them over overlapping blocks and gates those averages twice.
 * Both peaks come from the unfiltered samples, the true peak in a separate pass that interpolates
 * between them.
 */
#include "tools/synth/Loudness.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace iw::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Transposed direct form II, with coefficients already divided by a0. z1 and z2 carry the past
// between calls, so an instance serves one channel, fed in time order.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    double process(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages (head shelf, then a high-pass near 38 Hz), from their analogue
// prototypes so any sample rate gets the same curve.
std::array<Biquad, 2> kWeighting(int rate) {
    const double fs = rate;
    double f0 = 1681.974450955533, gDb = 3.999843853973347, q = 0.7071752369554196;
    // tan prewarps the corner, so it lands on f0 at any rate. The shelf has gain 1 at DC and vh,
    // about 1.58, at the top of the band.
    double k = std::tan(kPi * f0 / fs);
    const double vh = std::pow(10.0, gDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    Biquad shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(kPi * f0 / fs);
    a0 = 1.0 + k / q + k * k;
    Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    return {shelf, highPass};
}

double lufs(double meanSquare) { return meanSquare > 0 ? -0.691 + 10.0 * std::log10(meanSquare) : -120.0; }

} // namespace

double gainDb(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -120.0; }

double truePeak(const std::vector<float>& samples, int channels) {
    constexpr int kOver = 4, kHalf = 12;
    // Windowed-sinc taps of the three in-between phases.
    std::array<std::array<double, 2 * kHalf>, kOver> taps{};
    // Phase 0 keeps zero taps because the samples themselves stand for it. With f at 0.25, 0.5 or
    // 0.75, t is never 0, so sinc never divides by zero.
    for (int p = 1; p < kOver; ++p) {
        const double f = static_cast<double>(p) / kOver;
        for (int j = -kHalf + 1; j <= kHalf; ++j) {
            const double t = j - f;
            const double sinc = std::sin(kPi * t) / (kPi * t);
            const double w = 0.5 + 0.5 * std::cos(kPi * t / (kHalf + 0.5));
            taps[static_cast<size_t>(p)][static_cast<size_t>(j + kHalf - 1)] = sinc * w;
        }
    }
    const long n = static_cast<long>(samples.size()) / channels;
    double peak = 0;
    for (int c = 0; c < channels; ++c) {
        // Frames outside the clip read as silence, so the taps may reach past either end.
        auto at = [&](long i) { return i < 0 || i >= n ? 0.0 : static_cast<double>(samples[static_cast<size_t>(i * channels + c)]); };
        for (long i = 0; i < n; ++i) {
            peak = std::max(peak, std::abs(at(i)));
            // Between two samples far under the peak so far the signal cannot rise above it
            // (band-limited overshoot stays well under 12 dB): skip the filter there.
            if (std::max(std::abs(at(i)), std::abs(at(i + 1))) < 0.25 * peak) continue;
            for (int p = 1; p < kOver; ++p) {
                double y = 0;
                for (int j = -kHalf + 1; j <= kHalf; ++j) y += at(i + j) * taps[static_cast<size_t>(p)][static_cast<size_t>(j + kHalf - 1)];
                peak = std::max(peak, std::abs(y));
            }
        }
    }
    return peak;
}

Loudness measure(const std::vector<float>& samples, int channels, int rate) {
    Loudness out;
    if (samples.empty() || channels < 1) return out;
    const size_t ch = static_cast<size_t>(channels);
    const size_t block = static_cast<size_t>(rate * 4 / 10), step = static_cast<size_t>(rate / 10);
    // Padding lowers the reading of a short clip: 0.2 s of steady tone fills half a block, which
    // halves the mean square and costs about 3 dB.
    const size_t frames = std::max(samples.size() / ch, block);
    // K-weighted squares, summed over channels (front left and right weigh 1).
    std::vector<double> power(frames, 0.0);
    float sp = 0;
    for (size_t c = 0; c < ch; ++c) {
        auto filters = kWeighting(rate);
        for (size_t i = 0; i < frames; ++i) {
            const double x = i * ch + c < samples.size() ? samples[i * ch + c] : 0.0;
            const double y = filters[1].process(filters[0].process(x));
            power[i] += y * y;
        }
    }
    for (float v : samples) sp = std::max(sp, std::abs(v));
    // Prefix sums make each overlapping block one subtraction.
    std::vector<double> prefix(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) prefix[i + 1] = prefix[i] + power[i];
    std::vector<double> blocks;
    for (size_t start = 0; start + block <= frames; start += step)
        blocks.push_back((prefix[start + block] - prefix[start]) / static_cast<double>(block));
    // Averages power, not decibels: blocks at -20 and -30 LUFS give about -22.6, not -25. Returns
    // 0 when no block passes.
    auto gatedMean = [&](double threshold) {
        double sum = 0;
        size_t count = 0;
        for (double b : blocks)
            if (lufs(b) > threshold) {
                sum += b;
                ++count;
            }
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    const double ungated = gatedMean(-70.0);
    // An ungated level of -20 puts the second gate at -30; at -65 it would fall to -75, so the
    // absolute gate at -70 holds instead.
    out.integrated = ungated > 0 ? lufs(gatedMean(std::max(lufs(ungated) - 10.0, -70.0))) : -120.0;
    out.samplePeak = gainDb(sp);
    out.truePeak = gainDb(truePeak(samples, channels));
    return out;
}

} // namespace iw::synth

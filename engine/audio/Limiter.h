#pragma once
#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace iw {

// Look-ahead brick-wall limiter on linked stereo (or mono: pass the same value twice).
// The gain is the windowed minimum of what each frame needs, smoothed by a moving average of the
// same length, and the signal is delayed to meet it: no sample leaves above the ceiling and the
// gain never steps. Release is exponential on top. Header-only so the synthesizer levels its
// clips with the same code the mix bus uses.
class Limiter {
public:
    Limiter(double ceiling, int lookAheadFrames, double releaseFrames)
        : ceiling_(ceiling), look_(std::max(lookAheadFrames, 2)), release_(1.0 - std::exp(-1.0 / std::max(releaseFrames, 1.0))),
          delayL_(static_cast<size_t>(look_), 0.0), delayR_(static_cast<size_t>(look_), 0.0),
          average_(static_cast<size_t>(look_), 1.0), sum_(look_) {}

    int latency() const { return look_ - 1; }
    double ceiling() const { return ceiling_; }
    // Deepest reduction so far, as a gain (1 = never touched).
    double lowestGain() const { return lowest_; }

    std::pair<double, double> process(double l, double r) {
        const double peak = std::max(std::abs(l), std::abs(r));
        const double need = peak > ceiling_ ? ceiling_ / peak : 1.0;
        // Sliding minimum over the last look_ frames.
        while (!mins_.empty() && mins_.back().second >= need) mins_.pop_back();
        mins_.emplace_back(n_, need);
        while (mins_.front().first <= n_ - look_) mins_.pop_front();
        const double m = mins_.front().second;
        // Moving average of the minimum.
        sum_ += m - average_[pos_];
        average_[pos_] = m;
        const double target = sum_ / look_;
        gain_ = target < gain_ ? target : gain_ + (target - gain_) * release_;
        lowest_ = std::min(lowest_, gain_);
        // The signal look_-1 frames ago meets this gain.
        const size_t out = (pos_ + 1) % static_cast<size_t>(look_);
        const double dl = delayL_[out], dr = delayR_[out];
        delayL_[pos_] = l;
        delayR_[pos_] = r;
        pos_ = (pos_ + 1) % static_cast<size_t>(look_);
        ++n_;
        // Rounding of the running sum may leave a hair above the ceiling.
        return {std::clamp(dl * gain_, -ceiling_, ceiling_), std::clamp(dr * gain_, -ceiling_, ceiling_)};
    }

private:
    double ceiling_;
    int look_;
    double release_;
    std::vector<double> delayL_, delayR_, average_;
    double sum_;
    size_t pos_ = 0;
    long n_ = 0;
    std::deque<std::pair<long, double>> mins_;
    double gain_ = 1.0;
    double lowest_ = 1.0;
};

} // namespace iw

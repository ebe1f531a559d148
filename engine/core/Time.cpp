/*
 * Advances the shared clock by one clamped frame, and steps one seeded 64-bit sequence from which
 * the float and integer draws are derived.
 */
#include "engine/core/Time.h"
#include <algorithm>

namespace iw {

void Time::setTimeScale(float scale) { s_.timeScale = std::max(0.0f, scale); }

void Time::beginFrame(double realDelta) {
    // A 0.5 s hitch counts as 0.1 s and a negative delta as 0.
    realDelta = std::clamp(realDelta, 0.0, kMaxRealDelta);
    ++s_.frame;
    s_.unscaledDelta = realDelta;
    s_.unscaledTime += realDelta;
    s_.delta = realDelta * s_.timeScale;
    s_.time += s_.delta;
}

void Time::reset() { s_ = kStart; }

void Random::seed(uint64_t s) { state_ = s ^ 0x9E3779B97F4A7C15ull; }

uint64_t Random::next() {
    // splitmix64: tiny, fast, good enough for gameplay variety.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 24 bits over 2^24 - 1 can give exactly 0 and exactly 1.
float Random::value() { return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1); }

float Random::range(float min, float max) { return min + (max - min) * value(); }

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened first, since the distance between two ints can overflow int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<int64_t>(next() % span));
}

} // namespace iw

#pragma once
#include <cstdint>

namespace iw {

// Process-wide clock. Game time follows timeScale; real (unscaled) time ignores it. The engine
// advances it once per frame; during FixedUpdate deltaTime reads the fixed step.
class Time {
public:
    static constexpr double kFixedDeltaTime = 0.02;
    // Longest real frame that is passed on to the game; slower frames slow the game down
    // instead of letting objects jump through walls.
    static constexpr double kMaxRealDelta = 0.1;

    static float deltaTime() { return static_cast<float>(s_.inFixed ? kFixedDeltaTime : s_.delta); }
    static float unscaledDeltaTime() { return static_cast<float>(s_.unscaledDelta); }
    static float fixedDeltaTime() { return static_cast<float>(kFixedDeltaTime); }
    static double time() { return s_.inFixed ? s_.fixedTime : s_.time; }
    static double unscaledTime() { return s_.unscaledTime; }
    static double realtimeSinceStartup() { return s_.unscaledTime; }
    static double fixedTime() { return s_.fixedTime; }
    static float timeScale() { return s_.timeScale; }
    static void setTimeScale(float scale);
    static int64_t frameCount() { return s_.frame; }

    // Engine side.
    static void beginFrame(double realDelta);
    static void setInFixedStep(bool on) { s_.inFixed = on; }
    static void advanceFixed() { s_.fixedTime += kFixedDeltaTime; }
    static void reset();
    // The clock between frames, so a replayed attempt starts where its original did.
    struct Clock {
        double time = 0, unscaledTime = 0, fixedTime = 0;
        float timeScale = 1.0f;
        int64_t frame = 0;
    };
    static Clock clock() { return {s_.time, s_.unscaledTime, s_.fixedTime, s_.timeScale, s_.frame}; }
    static void setClock(const Clock& c) {
        s_.time = c.time, s_.unscaledTime = c.unscaledTime, s_.fixedTime = c.fixedTime;
        s_.timeScale = c.timeScale, s_.frame = c.frame;
    }

private:
    struct State {
        double delta, unscaledDelta, time, unscaledTime, fixedTime;
        float timeScale;
        int64_t frame;
        bool inFixed;
    };
    static constexpr State kStart{0, 0, 0, 0, 0, 1.0f, 0, false};
    static inline State s_ = kStart;
};

// Seeded generator with its own distributions, so a run is the same on every standard library.
class Random {
public:
    static void seed(uint64_t s);
    static uint64_t next();
    static float value();                          // [0, 1]
    static float range(float min, float max);      // [min, max]
    static int range(int min, int maxExclusive);   // [min, max)

private:
    static inline uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

} // namespace iw

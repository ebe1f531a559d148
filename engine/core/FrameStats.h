#pragma once
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace iw {

// What the frame's CPU time is spent on.
enum class FrameCost : uint8_t { Logic, Physics, Animation, Ui, Render, Count };

// Frame time and CPU time by system over the last frames, plus what the renderer drew. The
// engine opens a cost around each pass and system; code inside one may open a nested cost
// (an animator inside the update pass), whose time is then not counted twice.
class FrameStats {
public:
    static constexpr size_t kWindow = 600; // frames the figures are taken over

    struct Summary {
        int frames = 0;
        double meanMs = 0;     // start to start of the frames
        double worst1Ms = 0;   // mean of the slowest 1 % (at least one frame)
        std::array<double, static_cast<size_t>(FrameCost::Count)> costMs{}; // mean per frame
        int drawCalls = 0;     // last drawn frame
        int64_t triangles = 0;
        int64_t memoryBytes = 0; // resident set of the process
    };

    static FrameStats& global();
    static const char* name(FrameCost c);

    void beginFrame();
    void endFrame();
    void push(FrameCost c);
    void pop();
    void setDrawn(int drawCalls, int64_t triangles) {
        drawCalls_ = drawCalls;
        triangles_ = triangles;
    }
    void reset();

    Summary summary() const;
    nlohmann::json toJson() const;
    static int64_t residentBytes();

private:
    using Clock = std::chrono::steady_clock;
    struct Frame {
        float ms = 0;
        std::array<float, static_cast<size_t>(FrameCost::Count)> cost{};
    };
    void charge(Clock::time_point now);

    std::vector<Frame> ring_;
    size_t next_ = 0;
    Frame current_;
    Clock::time_point frameStart_{};
    Clock::time_point mark_{};
    bool started_ = false;
    std::array<FrameCost, 16> stack_{};
    int depth_ = 0;
    int drawCalls_ = 0;
    int64_t triangles_ = 0;
};

// Charges the enclosed time to one cost.
class ScopedFrameCost {
public:
    explicit ScopedFrameCost(FrameCost c) { FrameStats::global().push(c); }
    ~ScopedFrameCost() { FrameStats::global().pop(); }
    ScopedFrameCost(const ScopedFrameCost&) = delete;
    ScopedFrameCost& operator=(const ScopedFrameCost&) = delete;
};

} // namespace iw

/*
 * Measures how long frames take and splits their CPU time among nested costs. Each push or pop
 * first charges the time since the last mark to the cost on top of the stack, then changes the
 * stack, so a moment is counted once, for the innermost cost. beginFrame files the finished frame
 * in a ring of the last kWindow frames, and summary averages over that ring.
 */
#include "engine/core/FrameStats.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define IW_HAVE_TSC 1
#endif

namespace iw {
namespace {
using Steady = std::chrono::steady_clock;

// Costs open and close around every animated component; the time-stamp counter reads in a few
// cycles where the system clock takes tens of nanoseconds. It is scaled to the steady clock,
// and the scale is measured again each frame.
#ifdef IW_HAVE_TSC
struct Tsc {
    uint64_t ticks0 = __rdtsc();
    Steady::time_point time0 = Steady::now();
    double nsPerTick = 0;
};
Tsc& tsc() {
    static Tsc t;
    return t;
}
#endif

// Takes the ratio over the whole time since the first reading, so it gets steadier as the run goes
// on. During the first millisecond nsPerTick stays 0 and now() falls back to the steady clock.
void calibrate() {
#ifdef IW_HAVE_TSC
    Tsc& t = tsc();
    const double ns = std::chrono::duration<double, std::nano>(Steady::now() - t.time0).count();
    const uint64_t ticks = __rdtsc() - t.ticks0;
    if (ns > 1e6 && ticks > 0) t.nsPerTick = ns / static_cast<double>(ticks);
#endif
}

Steady::time_point now() {
#ifdef IW_HAVE_TSC
    const Tsc& t = tsc();
    if (t.nsPerTick > 0)
        return t.time0 + std::chrono::duration_cast<Steady::duration>(
                             std::chrono::duration<double, std::nano>(static_cast<double>(__rdtsc() - t.ticks0) * t.nsPerTick));
#endif
    return Steady::now();
}
} // namespace

FrameStats& FrameStats::global() {
    static FrameStats stats;
    return stats;
}

const char* FrameStats::name(FrameCost c) {
    switch (c) {
    case FrameCost::Logic: return "logic";
    case FrameCost::Physics: return "physics";
    case FrameCost::Animation: return "animation";
    case FrameCost::Ui: return "ui";
    case FrameCost::Render: return "renderSubmit";
    default: return "?";
    }
}

// Clears started_ too, so the next beginFrame only opens a frame and files none.
void FrameStats::reset() { *this = FrameStats(); }

// With Logic pushed at 0 ms, Animation at 2, and pops at 5 and 6, Logic gets 2 + 1 ms and
// Animation 3. Time with an empty stack goes to no cost but still counts in the frame's length.
void FrameStats::charge(Clock::time_point now) {
    if (depth_ > 0) {
        float ms = std::chrono::duration<float, std::milli>(now - mark_).count();
        current_.cost[static_cast<size_t>(stack_[static_cast<size_t>(depth_ - 1)])] += ms;
    }
    mark_ = now;
}

void FrameStats::beginFrame() {
    calibrate();
    const Clock::time_point now = iw::now();
    if (started_) {
        current_.ms = std::chrono::duration<float, std::milli>(now - frameStart_).count();
        if (ring_.size() < kWindow) ring_.push_back(current_);
        else ring_[next_] = current_;
        // Advances while the ring is still filling as well, so it is back at 0, the oldest frame,
        // when the 600th has been added.
        next_ = (next_ + 1) % kWindow;
    }
    current_ = {};
    depth_ = 0; // a frame that threw leaves its costs open
    frameStart_ = now;
    mark_ = now;
    started_ = true;
}

// Only charges the cost still open; the frame itself is filed by the next beginFrame.
void FrameStats::endFrame() { charge(iw::now()); }

void FrameStats::push(FrameCost c) {
    charge(iw::now());
    if (depth_ < static_cast<int>(stack_.size())) stack_[static_cast<size_t>(depth_)] = c;
    ++depth_;
}

void FrameStats::pop() {
    // A scope that was open when beginFrame or reset emptied the stack ends up here and must not
    // take the depth below zero.
    if (depth_ == 0) return;
    charge(iw::now());
    --depth_;
}

FrameStats::Summary FrameStats::summary() const {
    Summary s;
    s.frames = static_cast<int>(ring_.size());
    s.drawCalls = drawCalls_;
    s.triangles = triangles_;
    s.memoryBytes = residentBytes();
    if (ring_.empty()) return s;
    std::vector<float> times;
    times.reserve(ring_.size());
    double total = 0;
    for (const Frame& f : ring_) {
        times.push_back(f.ms);
        total += f.ms;
        for (size_t k = 0; k < f.cost.size(); ++k) s.costMs[k] += f.cost[k];
    }
    const double n = static_cast<double>(ring_.size());
    s.meanMs = total / n;
    for (double& c : s.costMs) c /= n;
    // 600 frames give the 6 slowest; 50 frames would give 0, which is raised to 1 to avoid
    // dividing by zero.
    const size_t worst = std::max<size_t>(1, ring_.size() / 100);
    std::partial_sort(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(worst), times.end(), std::greater<float>());
    double sum = 0;
    for (size_t k = 0; k < worst; ++k) sum += times[k];
    s.worst1Ms = sum / static_cast<double>(worst);
    return s;
}

nlohmann::json FrameStats::toJson() const {
    const Summary s = summary();
    nlohmann::json cpu = nlohmann::json::object();
    for (size_t k = 0; k < s.costMs.size(); ++k) cpu[name(static_cast<FrameCost>(k))] = s.costMs[k];
    return {{"frames", s.frames},       {"frameMs", {{"mean", s.meanMs}, {"worst1Percent", s.worst1Ms}}},
            {"cpuMs", std::move(cpu)},  {"drawCalls", s.drawCalls},
            {"triangles", s.triangles}, {"memoryBytes", s.memoryBytes}};
}

int64_t FrameStats::residentBytes() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    // The second number in statm counts resident pages, hence the page size. Any failure to read
    // gives 0.
    return got == 2 ? static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace iw

#include "engine/core/FrameStats.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace iw {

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

void FrameStats::reset() { *this = FrameStats(); }

void FrameStats::charge(Clock::time_point now) {
    if (depth_ > 0) {
        float ms = std::chrono::duration<float, std::milli>(now - mark_).count();
        current_.cost[static_cast<size_t>(stack_[static_cast<size_t>(depth_ - 1)])] += ms;
    }
    mark_ = now;
}

void FrameStats::beginFrame() {
    const Clock::time_point now = Clock::now();
    if (started_) {
        current_.ms = std::chrono::duration<float, std::milli>(now - frameStart_).count();
        if (ring_.size() < kWindow) ring_.push_back(current_);
        else ring_[next_] = current_;
        next_ = (next_ + 1) % kWindow;
    }
    current_ = {};
    depth_ = 0; // a frame that threw leaves its costs open
    frameStart_ = now;
    mark_ = now;
    started_ = true;
}

void FrameStats::endFrame() { charge(Clock::now()); }

void FrameStats::push(FrameCost c) {
    charge(Clock::now());
    if (depth_ < static_cast<int>(stack_.size())) stack_[static_cast<size_t>(depth_)] = c;
    ++depth_;
}

void FrameStats::pop() {
    if (depth_ == 0) return;
    charge(Clock::now());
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
    return got == 2 ? static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace iw

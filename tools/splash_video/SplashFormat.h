#pragma once

// The splash video's format, shared by its generator and the tests that decode it.
namespace iw::splash {
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 30;
constexpr int kFrames = 120; // four seconds
} // namespace iw::splash

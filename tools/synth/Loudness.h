#pragma once
#include <vector>

// Loudness as broadcast meters measure it (ITU-R BS.1770): K-weighting, mean square over
// 400 ms blocks every 100 ms, an absolute gate at -70 LUFS and a relative one 10 LU under the
// ungated level. True peak from 4x oversampling.
namespace iw::synth {

struct Loudness {
    double integrated = -120; // LUFS
    double truePeak = -120;   // dBTP
    double samplePeak = -120; // dBFS
};

// `channels` is 1 or 2, `samples` interleaved. A clip shorter than a block is measured as one
// block with silence after it, as a player hears it once.
Loudness measure(const std::vector<float>& samples, int channels, int rate);

double truePeak(const std::vector<float>& samples, int channels); // linear
double gainDb(double linear);

} // namespace iw::synth

#pragma once
#include "tools/synth/Dsp.h"

#include <functional>
#include <string>
#include <vector>

namespace iw::synth {

using Buf = std::vector<double>;

// A rendered sound before it is levelled: mono effects fill `left` only.
struct Raw {
    Buf left, right;
    bool stereo = false;
    bool loops = false;
};

struct Recipe {
    const char* name;
    std::function<Raw()> make;
    const char* soundClass; // one of soundClasses(): sets the clip's loudness
};

const std::vector<Recipe>& effectRecipes();
const std::vector<Recipe>& musicRecipes();

// Helpers shared by effects and music.
inline Buf blank(double seconds) { return Buf(static_cast<size_t>(frames(seconds)), 0.0); }
inline void mixAt(Buf& dst, const Buf& src, double at, double gain = 1.0) {
    const long start = frames(at);
    for (size_t i = 0; i < src.size(); ++i) {
        long j = start + static_cast<long>(i);
        if (j >= 0 && j < static_cast<long>(dst.size())) dst[static_cast<size_t>(j)] += src[i] * gain;
    }
}
// For loops: what runs past the end comes back in at the start.
inline void mixWrapped(Buf& dst, const Buf& src, double at, double gain = 1.0) {
    const long n = static_cast<long>(dst.size());
    const long start = frames(at);
    for (size_t i = 0; i < src.size(); ++i) {
        long j = ((start + static_cast<long>(i)) % n + n) % n;
        dst[static_cast<size_t>(j)] += src[i] * gain;
    }
}
// Runs a stateful process over the loop twice and keeps the second pass, so the filter or
// reverb state at the seam is the one the end of the loop leaves behind.
inline Buf processLooped(const Buf& in, const std::function<double(double)>& f) {
    Buf out(in.size());
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < in.size(); ++i) {
            double y = f(in[i]);
            if (pass == 1) out[i] = y;
        }
    return out;
}

} // namespace iw::synth

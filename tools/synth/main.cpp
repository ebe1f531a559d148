#include "tools/synth/Synth.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

// Writes every sound of the game as <out>/<name>.wav and prints a level table.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    auto db = [](float v) { return v > 0 ? 20.0 * std::log10(v) : -120.0; };
    std::printf("%-18s %3s %5s %8s %9s %8s\n", "sound", "ch", "loop", "seconds", "peak dBFS", "rms dBFS");
    int failures = 0;
    for (const std::string& name : iw::synth::soundNames()) {
        iw::synth::Sound s = iw::synth::render(name);
        const fs::path file = out / (name + ".wav");
        if (s.samples.empty() || !iw::synth::writeWav(file.string(), s)) {
            std::fprintf(stderr, "synth: cannot write %s\n", file.c_str());
            ++failures;
            continue;
        }
        std::printf("%-18s %3d %5s %8.2f %9.1f %8.1f\n", name.c_str(), s.channels, s.loops ? "yes" : "no", s.seconds(),
                    db(s.peak()), db(s.rms()));
    }
    return failures == 0 ? 0 : 1;
}

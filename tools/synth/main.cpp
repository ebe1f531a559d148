/*
 * Command-line tool that renders the named sounds one after another, writes each to the output
 * directory and measures it for the printed table. A sound that fails is reported and skipped, and
 * the rest still run.
 */
#include "tools/synth/Loudness.h"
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
    // With ec this reports failure without throwing; a directory that can't be made shows up below
    // as failed writes.
    fs::create_directories(out, ec);
    std::printf("%-18s %-9s %3s %5s %8s %7s %7s %9s\n", "sound", "class", "ch", "loop", "seconds", "LUFS", "target",
                "true peak");
    int failures = 0;
    for (const std::string& name : iw::synth::soundNames()) {
        iw::synth::Sound s = iw::synth::render(name);
        const fs::path file = out / (name + ".wav");
        // The empty test comes first, so a name that renders nothing leaves no file.
        if (s.samples.empty() || !iw::synth::writeWav(file.string(), s)) {
            std::fprintf(stderr, "synth: cannot write %s\n", file.c_str());
            ++failures;
            continue;
        }
        const iw::synth::Loudness m = iw::synth::measure(s.samples, s.channels, 44100);
        std::printf("%-18s %-9s %3d %5s %8.2f %7.1f %7.1f %9.2f\n", name.c_str(), s.soundClass.c_str(), s.channels,
                    s.loops ? "yes" : "no", s.seconds(), m.integrated, s.targetLufs, m.truePeak);
    }
    // One failure is enough for exit code 1; 2 means wrong usage.
    return failures == 0 ? 0 : 1;
}

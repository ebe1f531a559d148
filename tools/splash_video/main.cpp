/*
 * Turns an output path and an optional font into a finished video: it draws the title card frame
 * by frame into one pixel buffer and hands each frame to the encoder. The encoder is opened before
 * the first frame and finished after the last, and a failed step stops the run with exit code 1.
 */
#include "tools/splash_video/Encoder.h"
#include "tools/splash_video/SplashFormat.h"
#include "tools/splash_video/TitleCard.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <filesystem>

// Renders the splash video: splash_video OUTPUT.mp4 [FONT.ttf]
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.mp4 [FONT.ttf]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const std::string font = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::error_code ec;
    // A bare name such as out.mp4 has an empty parent path; the error-code overload reports
    // through ec where the plain one would throw.
    std::filesystem::create_directories(std::filesystem::path(out).parent_path(), ec);

    using namespace iw::splash;
    TitleCard card(kWidth, kHeight, kFrames, font);
    if (!card.ok()) {
        std::fprintf(stderr, "splash_video: cannot use font %s\n", font.c_str());
        return 1;
    }
    av_log_set_level(AV_LOG_WARNING);
    Encoder enc;
    std::string error;
    if (!enc.open(out, kWidth, kHeight, kFps, error)) {
        std::fprintf(stderr, "splash_video: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> rgba;
    for (int i = 0; i < kFrames; ++i) {
        card.draw(i, rgba);
        if (!enc.write(rgba, error)) {
            std::fprintf(stderr, "splash_video: frame %d: %s\n", i, error.c_str());
            return 1;
        }
    }
    if (!enc.finish(error)) {
        std::fprintf(stderr, "splash_video: %s\n", error.c_str());
        return 1;
    }
    std::printf("splash_video: %s, %dx%d, %d frames at %d fps (%s)\n", out.c_str(), kWidth, kHeight, kFrames, kFps,
                enc.codecName());
    return 0;
}

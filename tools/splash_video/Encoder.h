#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iw::splash {

// Writes RGBA frames to an H.264 mp4 through libavcodec (the mpeg4 encoder when libx264 is missing).
class Encoder {
public:
    Encoder();
    ~Encoder();
    bool open(const std::string& path, int width, int height, int fps, std::string& error);
    bool write(const std::vector<uint8_t>& rgba, std::string& error);
    bool finish(std::string& error);
    const char* codecName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace iw::splash

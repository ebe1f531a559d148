#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iw {

// Frame-by-frame decoding of a video file's first video stream (libavformat/libavcodec), with
// conversion to RGBA (libswscale) on request, so frames that are skipped cost no conversion.
class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool open(const std::string& path, std::string* error = nullptr);
    void close();
    bool isOpen() const;
    // Back to the first frame.
    bool rewind();

    int width() const;
    int height() const;
    double frameRate() const;    // frames per second, from the stream
    double duration() const;     // seconds, 0 when the file does not say

    // Decodes the next frame; false once the stream is exhausted (decoder drained).
    bool next();
    // Seconds from the start of the stream to the frame `next` produced.
    double frameTime() const;
    // Converts that frame into rgba(): width × height × 4 bytes, top row first.
    void convert();
    const uint8_t* rgba() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace iw

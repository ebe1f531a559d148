/*
 * Turns equally sized RGBA images into a video file with FFmpeg: each image is converted to YUV
 * 4:2:0 and sent to the encoder, and the packets that come back are muxed into an mp4. The calls
 * go open, then write once per frame, then finish, which flushes the frames the encoder still
 * holds. All of them work on the one Impl.
 */
#include "tools/splash_video/Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace iw::splash {

// Owns the FFmpeg objects, so an open that stops halfway is still cleaned up: the pointers start
// null and the free functions accept null. The stream belongs to fmt and the codec to libavcodec,
// so neither is freed here.
struct Encoder::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* ctx = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    const AVCodec* codec = nullptr;
    // Timestamp of the next frame, in ticks of 1/fps.
    int64_t nextPts = 0;
    bool headerWritten = false;

    ~Impl() {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
        if (fmt) {
            // avformat_free_context does not close the file, so that happens first.
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }

    static std::string text(int err) {
        char buf[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(err, buf, sizeof buf);
        return buf;
    }

    // Moves whatever the encoder has ready into the file.
    bool drain(std::string& error) {
        for (;;) {
            int r = avcodec_receive_packet(ctx, packet);
            // EAGAIN means the encoder wants more input, EOF that a flush is complete. Neither is
            // an error.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) {
                error = "encode: " + text(r);
                return false;
            }
            // The muxer may replace the stream's time base when it writes the header. At 30 fps
            // and a stream base of 1/15360, timestamp 3 becomes 1536.
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank for the next receive.
            r = av_interleaved_write_frame(fmt, packet);
            if (r < 0) {
                error = "write: " + text(r);
                return false;
            }
        }
    }
};

Encoder::Encoder() : impl_(std::make_unique<Impl>()) {}
Encoder::~Encoder() = default;

const char* Encoder::codecName() const { return impl_->codec ? impl_->codec->name : "none"; }

bool Encoder::open(const std::string& path, int width, int height, int fps, std::string& error) {
    Impl& m = *impl_;
    int r = avformat_alloc_output_context2(&m.fmt, nullptr, "mp4", path.c_str());
    if (r < 0 || !m.fmt) {
        error = "mp4 muxer: " + Impl::text(r);
        return false;
    }
    m.codec = avcodec_find_encoder_by_name("libx264");
    if (!m.codec) m.codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!m.codec) {
        error = "no H.264 or MPEG-4 encoder";
        return false;
    }
    m.stream = avformat_new_stream(m.fmt, nullptr);
    m.ctx = avcodec_alloc_context3(m.codec);
    m.ctx->width = width;
    m.ctx->height = height;
    // One tick per frame, which lets write use a plain counter as the timestamp.
    m.ctx->time_base = AVRational{1, fps};
    m.ctx->framerate = AVRational{fps, 1};
    m.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    m.ctx->gop_size = fps;
    m.ctx->max_b_frames = 2;
    // mp4 keeps the codec headers in the file header, not in the stream. The flag has to be set
    // before avcodec_open2, so that the headers are there when the parameters are copied to the
    // stream.
    if (m.fmt->oformat->flags & AVFMT_GLOBALHEADER) m.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (std::string(m.codec->name) == "libx264") {
        av_opt_set(m.ctx->priv_data, "preset", "medium", 0);
        av_opt_set(m.ctx->priv_data, "crf", "18", 0);
        // High profile 4:2:0 is what every phone decoder takes.
        av_opt_set(m.ctx->priv_data, "profile", "high", 0);
    } else {
        m.ctx->bit_rate = 6'000'000;
    }
    r = avcodec_open2(m.ctx, m.codec, nullptr);
    if (r < 0) {
        error = std::string("open ") + m.codec->name + ": " + Impl::text(r);
        return false;
    }
    avcodec_parameters_from_context(m.stream->codecpar, m.ctx);
    m.stream->time_base = m.ctx->time_base;
    m.stream->avg_frame_rate = m.ctx->framerate;
    r = avio_open(&m.fmt->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
        error = "cannot write " + path + ": " + Impl::text(r);
        return false;
    }
    r = avformat_write_header(m.fmt, nullptr);
    if (r < 0) {
        error = "mp4 header: " + Impl::text(r);
        return false;
    }
    m.headerWritten = true;
    m.frame = av_frame_alloc();
    m.frame->format = m.ctx->pix_fmt;
    m.frame->width = width;
    m.frame->height = height;
    av_frame_get_buffer(m.frame, 0);
    m.packet = av_packet_alloc();
    // Both sizes are equal, so this only converts the pixel format.
    m.sws = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                           nullptr, nullptr);
    return m.sws != nullptr;
}

bool Encoder::write(const std::vector<uint8_t>& rgba, std::string& error) {
    Impl& m = *impl_;
    // The encoder may still refer to the previous image. This gives the frame a buffer of its own
    // in that case, so the old image is not overwritten.
    av_frame_make_writable(m.frame);
    // rgba must hold width * height * 4 bytes, rows tightly packed.
    const uint8_t* src[1] = {rgba.data()};
    const int stride[1] = {m.ctx->width * 4};
    sws_scale(m.sws, src, stride, 0, m.ctx->height, m.frame->data, m.frame->linesize);
    m.frame->pts = m.nextPts++;
    int r = avcodec_send_frame(m.ctx, m.frame);
    if (r < 0) {
        error = "encode: " + Impl::text(r);
        return false;
    }
    return m.drain(error);
}

bool Encoder::finish(std::string& error) {
    Impl& m = *impl_;
    // A null frame starts the flush: drain now runs until EOF, and no write may follow.
    avcodec_send_frame(m.ctx, nullptr);
    if (!m.drain(error)) return false;
    // The trailer step writes the mp4 index, without which players cannot read the file.
    int r = av_write_trailer(m.fmt);
    if (r < 0) {
        error = "mp4 trailer: " + Impl::text(r);
        return false;
    }
    return true;
}

} // namespace iw::splash

/*
 * Pulls frames out of one video stream through FFmpeg: open sets up demuxer and codec, next feeds
 * packets until the codec yields a frame, and convert turns that frame into RGBA bytes. The state
 * sits in Impl, and its release serves close, a failed open and the destructor alike. Call convert
 * after a next that returned true.
 */
#include "engine/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace iw {

struct VideoDecoder::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* ctx = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* sws = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    int64_t startPts = 0;
    bool draining = false;
    bool finished = false;
    double time = 0;
    std::vector<uint8_t> rgba;
    std::string path;

    // The FFmpeg calls that take a pointer's address also null it; sws_freeContext does not, so
    // sws is reset by hand. A second release then finds nothing to free, and isOpen turns false
    // through ctx.
    void release() {
        sws_freeContext(sws);
        sws = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
        avformat_close_input(&fmt);
        stream = -1;
        rgba.clear();
    }
    ~Impl() { release(); }
};

namespace {
std::string errorText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}
} // namespace

// Constructor and destructor are defined here because unique_ptr needs the complete Impl to delete
// it, and the header only declares that type.
VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::open(const std::string& path, std::string* error) {
    // The old file goes first, so a failed open leaves the decoder closed and not on the previous
    // video.
    close();
    Impl& m = *impl_;
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        m.release();
        return false;
    };
    // Local files only: a media file (a playlist, a concat list) can name network addresses and
    // other protocols, and FFmpeg would follow them.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + path; // a colon in the name is never read as a protocol
    int r = avformat_open_input(&m.fmt, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) return fail("cannot open " + path + ": " + errorText(r));
    r = avformat_find_stream_info(m.fmt, nullptr);
    if (r < 0) return fail("no stream info in " + path + ": " + errorText(r));
    const AVCodec* codec = nullptr;
    // With -1 for both the wanted and the related stream, FFmpeg picks the video stream it rates
    // best and hands back its decoder.
    m.stream = av_find_best_stream(m.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m.stream < 0 || !codec) return fail("no decodable video stream in " + path);
    AVStream* st = m.fmt->streams[m.stream];
    m.ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(m.ctx, st->codecpar);
    r = avcodec_open2(m.ctx, codec, nullptr);
    if (r < 0) return fail(std::string("cannot open decoder ") + codec->name + ": " + errorText(r));
    m.timeBase = st->time_base;
    m.startPts = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    m.rgba.assign(static_cast<size_t>(m.ctx->width) * static_cast<size_t>(m.ctx->height) * 4, 0);
    m.path = path;
    m.draining = m.finished = false;
    m.time = 0;
    return true;
}

void VideoDecoder::close() { impl_->release(); }
bool VideoDecoder::isOpen() const { return impl_->ctx != nullptr; }

bool VideoDecoder::rewind() {
    Impl& m = *impl_;
    if (!m.ctx) return false;
    if (av_seek_frame(m.fmt, m.stream, m.startPts, AVSEEK_FLAG_BACKWARD) < 0) {
        // If the seek fails, the file is opened anew. open takes its path by reference and assigns
        // m.path itself, hence the copy.
        std::string path = m.path;
        return open(path);
    }
    // Without the flush the codec would keep frames from before the seek and, once drained, go on
    // reporting the end.
    avcodec_flush_buffers(m.ctx);
    m.draining = m.finished = false;
    m.time = 0;
    return true;
}

int VideoDecoder::width() const { return impl_->ctx ? impl_->ctx->width : 0; }
int VideoDecoder::height() const { return impl_->ctx ? impl_->ctx->height : 0; }

double VideoDecoder::frameRate() const {
    const Impl& m = *impl_;
    if (!m.fmt) return 0;
    AVRational r = m.fmt->streams[m.stream]->avg_frame_rate;
    // A zero in the average means it is unknown, so the stream's r_frame_rate stands in.
    // 30000/1001 gives about 29.97.
    if (r.num == 0 || r.den == 0) r = m.fmt->streams[m.stream]->r_frame_rate;
    return r.den ? av_q2d(r) : 0.0;
}

double VideoDecoder::duration() const {
    const Impl& m = *impl_;
    if (!m.fmt) return 0;
    AVStream* st = m.fmt->streams[m.stream];
    // Stream durations count in time base ticks, the container's in microseconds: 450000 ticks of
    // 1/90000 s and 5000000 µs both give 5 s.
    if (st->duration != AV_NOPTS_VALUE) return static_cast<double>(st->duration) * av_q2d(st->time_base);
    return m.fmt->duration != AV_NOPTS_VALUE ? static_cast<double>(m.fmt->duration) / AV_TIME_BASE : 0.0;
}

// Asks the codec for a frame first and feeds it only on EAGAIN, since a packet may yield several
// frames or none. Once finished is set, calls return false until rewind or open clears it.
bool VideoDecoder::next() {
    Impl& m = *impl_;
    if (!m.ctx || m.finished) return false;
    for (;;) {
        int r = avcodec_receive_frame(m.ctx, m.frame);
        if (r == 0) {
            int64_t pts = m.frame->best_effort_timestamp;
            // With a start of 900 and a time base of 1/90000, pts 3900 gives 3000/90000, about
            // 0.033 s. A frame without a timestamp keeps the previous time.
            if (pts != AV_NOPTS_VALUE) m.time = static_cast<double>(pts - m.startPts) * av_q2d(m.timeBase);
            return true;
        }
        if (r == AVERROR_EOF || (r != AVERROR(EAGAIN))) {
            m.finished = true;
            return false;
        }
        // The end marker has been sent, so no input is left to feed; going on would loop for ever.
        if (m.draining) {
            m.finished = true;
            return false;
        }
        // The decoder wants input: feed packets of our stream, or the end marker.
        for (;;) {
            r = av_read_frame(m.fmt, m.packet);
            if (r < 0) {
                // A read error is treated like the end of the file. The null packet makes the
                // codec give out the frames it still holds.
                avcodec_send_packet(m.ctx, nullptr);
                m.draining = true;
                break;
            }
            // Taken before av_packet_unref, which resets stream_index. Packets of other streams,
            // such as sound, are dropped.
            bool ours = m.packet->stream_index == m.stream;
            if (ours) avcodec_send_packet(m.ctx, m.packet);
            av_packet_unref(m.packet);
            if (ours) break;
        }
    }
}

double VideoDecoder::frameTime() const { return impl_->time; }

void VideoDecoder::convert() {
    Impl& m = *impl_;
    // avcodec_receive_frame unrefs the frame before filling it, so data[0] is null before the
    // first frame and after a next that found none.
    if (!m.ctx || !m.frame->data[0]) return;
    m.sws = sws_getCachedContext(m.sws, m.frame->width, m.frame->height, static_cast<AVPixelFormat>(m.frame->format),
                                 m.ctx->width, m.ctx->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m.sws) return;
    uint8_t* dst[1] = {m.rgba.data()};
    const int stride[1] = {m.ctx->width * 4};
    sws_scale(m.sws, m.frame->data, m.frame->linesize, 0, m.frame->height, dst, stride);
}

const uint8_t* VideoDecoder::rgba() const { return impl_->rgba.empty() ? nullptr : impl_->rgba.data(); }

} // namespace iw

/*
 * Checks video playback on two levels: the decoder, which steps through a file frame by frame, and
 * the player component, which does so by the clock and announces the end. The generated splash
 * video is the sample, and the expected size, rate and frame count come from its format header. A
 * small local server shows whether a file name made the decoder or player open a network
 * connection.
 */
#include "../core/Fixture.h"

#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "tools/splash_video/SplashFormat.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace iw::test {
namespace {

const std::string kSplash = std::string(IRONWING_GENERATED_ASSET_DIR) + "/video/Tarvo.mp4";

TEST(VideoDecoderTest, DecodesTheSplashToItsLastFrame) {
    VideoDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(kSplash, &error)) << error;
    EXPECT_EQ(d.width(), splash::kWidth);
    EXPECT_EQ(d.height(), splash::kHeight);
    EXPECT_NEAR(d.frameRate(), splash::kFps, 0.01);
    int count = 0;
    // Starts below 0 so that the first frame, at time 0, passes the order check.
    double last = -1;
    long midBrightness = 0;
    while (d.next()) {
        EXPECT_GT(d.frameTime(), last) << "frames come in display order";
        last = d.frameTime();
        if (count == splash::kFrames / 2) {
            // The pixels are converted on request, so rgba is read only after this call; the other
            // frames are decoded without that cost.
            d.convert();
            for (int i = 0; i < d.width() * d.height() * 4; i += 4) midBrightness += d.rgba()[i] + d.rgba()[i + 1] + d.rgba()[i + 2];
        }
        ++count;
    }
    EXPECT_EQ(count, splash::kFrames);
    EXPECT_NEAR(last, (splash::kFrames - 1) / double(splash::kFps), 1e-3);
    // The sum of red, green and blue, averaged over the pixels, so the limit is 60 out of 765.
    EXPECT_GT(midBrightness / (d.width() * d.height()), 60) << "the title card is not black half way through";
    EXPECT_FALSE(d.next()) << "stays at the end";
    ASSERT_TRUE(d.rewind());
    ASSERT_TRUE(d.next());
    EXPECT_NEAR(d.frameTime(), 0.0, 1e-6);
}

TEST(VideoDecoderTest, MissingFileIsAnError) {
    VideoDecoder d;
    std::string error;
    EXPECT_FALSE(d.open("/no/such/video.mp4", &error));
    EXPECT_FALSE(error.empty());
    // A decoder that failed to open acts like one at its end.
    EXPECT_FALSE(d.next());
}

// A local listener that counts the connections made to it while it lives.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is left at 0, which has the kernel pick a free one; getsockname then tells
        // which, so test runs side by side don't clash.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // Accepts and hangs up at once, so a client that connects fails instead of waiting.
        thread_ = std::thread([this] {
            while (!done_) {
                pollfd p{fd_, POLLIN, 0};
                // The wait ends after 20 ms even without a client, so the thread soon notices
                // done_ and the destructor isn't held up.
                if (::poll(&p, 1, 20) > 0) {
                    int c = ::accept(fd_, nullptr, nullptr);
                    if (c >= 0) ++connections, ::close(c);
                }
            }
        });
    }
    ~Listener() {
        done_ = true;
        // The thread has to be finished before the socket is closed, or it could poll a descriptor
        // that no longer belongs to it.
        thread_.join();
        ::close(fd_);
    }
    int port = 0;
    // Written by the accepting thread while the test reads it, hence atomic.
    std::atomic<int> connections{0};

private:
    int fd_ = -1;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Media names come from data: a video file may name other inputs (a playlist, a concat list),
// and none of them may reach the network.
TEST(VideoDecoderTest, OpensLocalFilesOnly) {
    Listener server;
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port) + "/clip.mp4";
    // The process id keeps test runs at the same time from writing each other's playlist.
    const std::filesystem::path playlist = std::filesystem::temp_directory_path() / ("iw-playlist-" + std::to_string(::getpid()) + ".m3u8");
    {
        // The inner scope closes the stream, so the whole playlist is on disk before a decoder
        // opens it.
        std::ofstream f(playlist);
        f << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" << address << "\n#EXT-X-ENDLIST\n";
    }
    // The address is tried directly, from inside a local playlist, and behind a concat prefix: a
    // check of the name's start alone would let the playlist through.
    for (const std::string& input : {address, playlist.string(), "concat:" + address}) {
        SCOPED_TRACE(input);
        VideoDecoder d;
        std::string error;
        EXPECT_FALSE(d.open(input, &error));
        EXPECT_FALSE(error.empty());
    }
    std::filesystem::remove(playlist);
    EXPECT_EQ(server.connections, 0) << "the decoder connected to a network address";
}

class VideoPlayerTest : public EngineTest {
protected:
    VideoPlayerTest() {
        // The event is static and outlives the fixture, so the destructor has to unsubscribe, or a
        // later test would call into a destroyed object.
        VideoPlayer::finished.subscribe(this, [this](VideoPlayer*) { ++ends; });
    }
    ~VideoPlayerTest() override { VideoPlayer::finished.unsubscribe(this); }

    VideoPlayer* player(const std::string& url, bool skipOnTouch) {
        auto* o = scene->createObject("Splash");
        auto* p = o->addComponent<VideoPlayer>();
        p->skipOnTouch = skipOnTouch;
        // Attached before play, because a video that can't be opened ends inside that call.
        p->onFinished.addListener(this, [this](const json&) { ++boundEnds; });
        p->url = url;
        p->play();
        return p;
    }
    // Counts the end of any player through the static event, while boundEnds counts it through the
    // onFinished of the players made here.
    int ends = 0;
    int boundEnds = 0;
};

TEST_F(VideoPlayerTest, PlaysEveryFrameOnTimeAndAnnouncesTheEndOnce) {
    VideoPlayer* p = player(kSplash, false);
    ASSERT_TRUE(p->isPlaying());
    ASSERT_NE(p->rgba(), nullptr) << "the first frame is there before the first update";
    EXPECT_EQ(p->frameSerial(), 1u);
    seconds(2.0);
    // The frame at time 0 counts too, hence the + 1; the tolerance of one frame covers a time that
    // falls just beside a frame's edge.
    EXPECT_NEAR(p->framesShown(), splash::kFps * 2 + 1, 1);
    const double length = splash::kFrames / double(splash::kFps);
    // Stops 0.1 s short of the end; the 0.3 s that follow then pass it by 0.2 s.
    seconds(length - 2.0 - 0.1);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(ends, 0);
    seconds(0.3);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->isFinished());
    EXPECT_EQ(p->framesShown(), splash::kFrames);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(boundEnds, 1);
    seconds(0.5);
    p->skip();
    EXPECT_EQ(ends, 1) << "the end is announced once";
}

TEST_F(VideoPlayerTest, TouchSkipsOnlyWhenSkipOnTouchIsSet) {
    VideoPlayer* keep = player(kSplash, false);
    VideoPlayer* skippable = player(kSplash, true);
    seconds(0.5);
    // A static call that reaches both players, so each decides by its own skipOnTouch.
    VideoPlayer::screenTouched();
    EXPECT_TRUE(keep->isPlaying());
    EXPECT_FALSE(skippable->isPlaying());
    EXPECT_TRUE(skippable->isFinished());
    EXPECT_EQ(ends, 1);
    VideoPlayer::screenTouched();
    EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerTest, RealTimePlayerRunsWhileTheGameIsPausedGameTimeOneWaits) {
    VideoPlayer* real = player(kSplash, false);
    VideoPlayer* game = player(kSplash, false);
    game->useRealTime = false;
    Time::setTimeScale(0);
    seconds(1.0);
    EXPECT_NEAR(real->time(), 1.0, 0.02);
    // The one frame is the one play put up; with no game time passing, no other follows.
    EXPECT_EQ(game->framesShown(), 1);
    // The scale is static, so it is put back for whatever runs next. The checks above don't stop
    // the test when they fail, so this line is reached.
    Time::setTimeScale(1);
}

TEST_F(VideoPlayerTest, MissingVideoEndsAtOnceSoTheGameGoesOn) {
    VideoPlayer* p = player("no/such/video.mp4", true);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->isFinished());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(p->rgba(), nullptr);
}

TEST_F(VideoPlayerTest, StopRewindsAndPlayStartsOverWithoutAnEnd) {
    VideoPlayer* p = player(kSplash, false);
    seconds(1.0);
    p->stop();
    // Stopping is not an end: nobody is told, and play can start again from the first frame.
    EXPECT_EQ(ends, 0);
    p->play();
    EXPECT_NEAR(p->time(), 0.0, 1e-9);
    EXPECT_EQ(p->framesShown(), 1);
}

TEST_F(VideoPlayerTest, NamesOutsideTheAssetsFolderAreRefused) {
    Listener server;
    const std::string names[] = {"../../../etc/passwd", "/etc/passwd", "http://127.0.0.1:" + std::to_string(server.port) + "/v.mp4",
                                 "concat:Tarvo.mp4|Tarvo.mp4"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Cleared for each name, so a message about an earlier one can't pass for this one.
        log::clearLines();
        VideoPlayer* p = player(name, false);
        EXPECT_FALSE(p->isPlaying());
        bool said = false;
        // The test looks for these words in the log, so rewording the player's message means
        // changing them here as well.
        for (const auto& l : log::lines()) said = said || l.find("assets folder") != std::string::npos;
        EXPECT_TRUE(said) << "the log does not say the name lies outside the assets";
    }
    EXPECT_EQ(server.connections, 0);
}

} // namespace
} // namespace iw::test

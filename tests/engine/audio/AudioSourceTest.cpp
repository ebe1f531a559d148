/*
 * Checks playback state, the mixed sound and the loading of clips. The state tests run the same
 * scripts on the recording and the loopback output, moving time with advance(). The Loopback tests
 * measure the loudness of the samples that render() returns, and the recording tests read the
 * calls back from the "audio" journal. The last tests need no audio system: they write or copy WAV
 * files and load them.
 */
#include "AudioFixture.h"

#include "engine/audio/AudioListener.h"

#include <filesystem>
#include <limits>
#include <fstream>
#include <unistd.h>

namespace iw::test {
namespace {

enum class Op { play, pause, unPause, stop, wait };
// The seconds count for wait alone; the other operations leave them at 0.
struct Step {
    Op op;
    double seconds = 0;
};
// A script of steps, and what the source must report when the last one is done.
struct StateCase {
    const char* name;
    std::vector<Step> steps;
    bool playing;
    bool paused;
    double time; // playback position afterwards
};

// The positions follow from a 2 s clip. In the resume row, 0.5 s of play, a pause of 0.5 s that
// does not count and another 0.25 s give 0.75. Play on a source that is already running starts
// over, so there the same 0.25 s gives 0.25. After 2.3 s the clip has run out, and its position
// reads 0 again.
const StateCase kStateCases[] = {
    {"play runs the clip on", {{Op::play}, {Op::wait, 0.5}}, true, false, 0.5},
    {"pause keeps the position", {{Op::play}, {Op::wait, 0.5}, {Op::pause}, {Op::wait, 0.5}}, false, true, 0.5},
    {"play on a paused source resumes", {{Op::play}, {Op::wait, 0.5}, {Op::pause}, {Op::wait, 0.5}, {Op::play}, {Op::wait, 0.25}}, true, false, 0.75},
    {"unPause resumes", {{Op::play}, {Op::wait, 0.5}, {Op::pause}, {Op::unPause}, {Op::wait, 0.25}}, true, false, 0.75},
    {"play on a playing source restarts", {{Op::play}, {Op::wait, 0.5}, {Op::play}, {Op::wait, 0.25}}, true, false, 0.25},
    {"stop rewinds", {{Op::play}, {Op::wait, 0.5}, {Op::stop}}, false, false, 0.0},
    {"play after stop starts from the top", {{Op::play}, {Op::wait, 0.5}, {Op::stop}, {Op::play}, {Op::wait, 0.25}}, true, false, 0.25},
    {"a clip that is not looped ends by itself", {{Op::play}, {Op::wait, 2.3}}, false, false, 0.0},
    {"unPause on a stopped source does nothing", {{Op::play}, {Op::stop}, {Op::unPause}, {Op::wait, 0.25}}, false, false, 0.0},
    {"pause before any play does nothing", {{Op::pause}, {Op::wait, 0.25}}, false, false, 0.0},
};

// Passes the test parameter on as the output, so each test body runs once for each back end.
class AudioStates : public AudioTest, public ::testing::WithParamInterface<AudioOutput> {
protected:
    AudioStates() : AudioTest(GetParam()) {}
};

TEST_P(AudioStates, PlayPauseStopFollowTheMixerRules) {
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(c.name);
        // A fresh source for each row, named after it, so that no state is carried over from the
        // row before.
        AudioSource* s = source(toneClip(2.0), c.name);
        for (const Step& step : c.steps) {
            switch (step.op) {
            case Op::play: s->play(); break;
            case Op::pause: s->pause(); break;
            case Op::unPause: s->unPause(); break;
            case Op::stop: s->stop(); break;
            case Op::wait: advance(step.seconds); break;
            }
        }
        EXPECT_EQ(s->isPlaying(), c.playing);
        EXPECT_EQ(s->isPaused(), c.paused);
        // Time moves in frames of 1/60 s, so the tolerance is a little under two frames.
        EXPECT_NEAR(s->time(), c.time, 0.03);
        // Rows share one audio system, and a source left playing would sound on through the rows
        // after it.
        s->stop();
    }
}

// The three shots start 0.05 s apart and last 1 s, so all of them are still alive when counted.
// They do not make the source itself count as playing.
TEST_P(AudioStates, OneShotsOverlapUpToThePoolAndLeaveTheClipAlone) {
    AudioSource* s = source(toneClip(2.0));
    auto shot = toneClip(1.0, 880);
    for (int i = 0; i < 3; ++i) {
        s->playOneShot(shot, 0.2f);
        advance(0.05);
    }
    EXPECT_EQ(s->oneShotsPlaying(), 3) << "a new shot must not cut the earlier ones";
    EXPECT_FALSE(s->isPlaying());
    // Asks for more than the pool can hold, on top of the three already running; the count must
    // stop at the limit. Waiting 1.2 s then outlasts every 1 s shot.
    for (int i = 0; i < AudioSource::kMaxOneShots + 2; ++i) s->playOneShot(shot);
    EXPECT_EQ(s->oneShotsPlaying(), AudioSource::kMaxOneShots);
    advance(1.2);
    EXPECT_EQ(s->oneShotsPlaying(), 0);
}

// Enabling starts the clip from the top through playOnAwake. It does not carry on from the 0.5 s
// reached before, which the check for a time near 0 would show.
TEST_P(AudioStates, DisablingTheObjectStopsAndEnablingReplaysPlayOnAwake) {
    AudioSource* s = source(toneClip(2.0));
    s->playOnAwake = true;
    s->play();
    advance(0.5);
    s->gameObject().setActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->play(); // refused while inactive
    EXPECT_FALSE(s->isPlaying());
    s->gameObject().setActive(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.0, 0.03);
}

// Gives each run a readable suffix in the test's name in place of a number.
INSTANTIATE_TEST_SUITE_P(Outputs, AudioStates, ::testing::Values(AudioOutput::recording, AudioOutput::loopback),
                         [](const auto& info) { return info.param == AudioOutput::recording ? "Recording" : "Loopback"; });

class Loopback : public AudioTest {
protected:
    Loopback() : AudioTest(AudioOutput::loopback) {}
    // The tests below measure mixed samples, so they make no sense on another output. A fatal
    // failure in SetUp keeps the test body from running, and ASSERT cannot be used in a
    // constructor.
    void SetUp() override { ASSERT_EQ(audio.output(), AudioOutput::loopback) << "OpenAL Soft loopback is required"; }
};

// A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. Half volume should therefore
// measure about 0.177, within 3 percent. The tone is on the left channel only, so sound on the
// right would mean that the channels are being mixed together.
TEST_F(Loopback, StereoClipIsMixedAtItsOwnLevelTimesVolume) {
    auto clip = toneClip(2.0, 440, 0.5f, 2);
    const double clipRms = 0.5 / std::sqrt(2.0);
    struct Case {
        const char* name;
        float volume;
    } cases[] = {{"full volume", 1.0f}, {"half volume", 0.5f}, {"a fifth", 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* s = source(clip, c.name);
        s->volume = c.volume;
        s->play();
        audio.render(4410); // let the gain ramp settle
        std::vector<int16_t> out = audio.render(44100 / 2);
        EXPECT_NEAR(rms(out, 0), clipRms * c.volume, clipRms * c.volume * 0.03);
        EXPECT_LT(rms(out, 1), 0.001) << "the right channel of the clip is silent";
        s->stop();
    }
}

// Compares the level with the one measured at full volume, so the test does not depend on how loud
// a mono clip comes out on one channel. The clip lasts 3 s so that it is still running at the
// final check.
TEST_F(Loopback, FlatMonoClipScalesWithVolumeAndMuteSilencesIt) {
    AudioSource* s = source(toneClip(3.0));
    s->play();
    audio.render(4410);
    const double full = rms(audio.render(22050), 0);
    EXPECT_GT(full, 0.1);
    s->volume = 0.5f;
    // Frames have to run after the volume is changed, before the new level is measured. The block
    // rendered next is thrown away, so that the change itself is not part of the measurement.
    // Muting below follows the same steps.
    advance(0.1);
    audio.render(4410);
    EXPECT_NEAR(rms(audio.render(22050), 0) / full, 0.5, 0.02);
    s->mute = true;
    advance(0.1);
    audio.render(4410);
    EXPECT_LT(rms(audio.render(22050), 0), 0.0005);
    EXPECT_TRUE(s->isPlaying()) << "a muted source keeps its place";
}

// Channel 0 is left and channel 1 is right. The source is tried on both sides, so a mix that
// always leans to one side cannot pass.
TEST_F(Loopback, SpatialSourceOnTheListenersRightIsLouderOnTheRight) {
    auto* ears = scene->createObject("Camera");
    ears->addComponent<AudioListener>();
    ears->transform().setEulerAngles({0, 90, 0}); // facing +X: a source at +Z is then on the left
    AudioSource* s = source(toneClip(3.0));
    s->spatial = true;
    s->transform().setPosition({0, 0, 3});
    s->play();
    advance(0.1);
    std::vector<int16_t> out = audio.render(22050);
    EXPECT_GT(rms(out, 0), 2 * rms(out, 1));
    // Moved while it plays. The first block after the move is dropped, because it may still hold
    // sound from the old position.
    s->transform().setPosition({0, 0, -3});
    advance(0.1);
    audio.render(4410);
    out = audio.render(22050);
    EXPECT_GT(rms(out, 1), 2 * rms(out, 0));
}

// The clip's own voice is named after the object, and a one-shot adds "#shot1" to that name. The
// shot's gain is the source's volume times its scale: 0.25 * 0.2 = 0.05.
TEST_F(AudioTest, RecordingBackEndJournalsEachCallWithTheSourcePath) {
    AudioSource* s = source(toneClip(1.0), "EnemyFire");
    s->volume = 0.25f;
    s->pitch = 0.9f;
    s->play();
    s->playOneShot(s->clip, 0.2f);
    s->pause();
    std::vector<std::string> ops;
    for (const auto& e : Journal::channel("audio")) ops.push_back(e["op"].get<std::string>() + ":" + e["voice"].get<std::string>());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "play:EnemyFire"), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "play:EnemyFire#shot1"), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "pause:EnemyFire"), ops.end());
    // These checks run only for entries that exist. The searches above make sure that there are
    // some, so the loop cannot pass by finding nothing.
    for (const auto& e : Journal::channel("audio")) {
        if (e["op"] == "play" && e["voice"] == "EnemyFire") {
            EXPECT_FLOAT_EQ(e["gain"].get<float>(), 0.25f);
            EXPECT_FLOAT_EQ(e["pitch"].get<float>(), 0.9f);
            EXPECT_EQ(e["clip"], "tone");
        }
        if (e["op"] == "play" && e["voice"] == "EnemyFire#shot1") {
            EXPECT_NEAR(e["gain"].get<float>(), 0.05f, 1e-6);
        }
    }
}

// Volumes come from scenes and the store: whatever they hold, the mixer gets 0..1.
TEST_F(AudioTest, VolumesReachTheBackEndWithinZeroToOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Volumes below 0 or not a number give 0, and those above 1 give 1. An infinite volume counts
    // as full, but an infinite scale gives silence, as do a negative scale and one that is not a
    // number.
    struct Case {
        float volume, scale, gain;
    } cases[] = {{nan, 1, 0}, {-0.5f, 1, 0}, {3, 1, 1}, {inf, 1, 1}, {-inf, 1, 0}, {0.5f, nan, 0}, {0.5f, -2, 0}, {0.5f, inf, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("volume " + std::to_string(c.volume) + ", scale " + std::to_string(c.scale));
        // Cleared for each case, so that an entry from an earlier source is not checked against
        // this case's gain.
        Journal::clear();
        AudioSource* s = source(toneClip(1.0), "S" + std::to_string(n++));
        s->volume = c.volume;
        s->playOneShot(s->clip, c.scale);
        // Without this flag, a case in which nothing was played would pass unnoticed.
        bool seen = false;
        for (const auto& e : Journal::channel("audio"))
            if (e["op"] == "play" && e.contains("gain")) {
                seen = true;
                ASSERT_TRUE(e["gain"].is_number()) << e.dump();
                EXPECT_FLOAT_EQ(e["gain"].get<float>(), c.gain);
            }
        EXPECT_TRUE(seen);
    }
    audio.setMasterVolume(nan);
    EXPECT_EQ(audio.masterVolume(), 0.0f);
}

// The source belongs to the scene and outlives the local system, which ends with the inner block.
// From then on it must report that it is stopped and must not use the system that is gone.
TEST_F(AudioTest, SourcesSurviveTheirAudioSystemGoingFirst) {
    AudioSource* s = nullptr;
    {
        AudioSystem local(AudioOutput::recording);
        s = source(toneClip(1.0));
        s->play();
        EXPECT_TRUE(s->isPlaying());
    }
    EXPECT_FALSE(s->isPlaying());
    s->play(); // picks up the system that is current now
    EXPECT_TRUE(s->isPlaying());
}

// WAV files in formats OpenAL cannot take directly come out as 16-bit mono or stereo.
TEST(AudioClipLoad, ConvertsFloatAndMultichannelFilesTo16Bit) {
    // Mono and stereo keep their channel count and six channels come down to two. The 32-bit cases
    // are written as floats, the others as whole numbers.
    struct Case {
        const char* name;
        int channels;
        int bits;
        int expectChannels;
    } cases[] = {{"float stereo", 2, 32, 2}, {"float mono", 1, 32, 1}, {"8-bit mono", 1, 8, 1}, {"16-bit 6 channels", 6, 16, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half a second of sound: 11025 frames at 22050 Hz, which is where the expected length of
        // 0.5 comes from.
        const int rate = 22050, framesN = rate / 2;
        std::string path = std::string(IRONWING_TEST_BINARY_DIR) + "/clip_" + std::to_string(c.channels) + "_" + std::to_string(c.bits) + ".wav";
        std::ofstream f(path, std::ios::binary);
        // WAV numbers are little-endian, and these helpers write in the machine's own byte order,
        // so the test counts on a little-endian machine.
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        const uint32_t bytes = static_cast<uint32_t>(framesN * c.channels * c.bits / 8);
        f.write("RIFF", 4);
        // The RIFF size counts everything after this field: 4 bytes for WAVE, 24 for the format
        // chunk, 8 for the header of the data chunk, and then the samples.
        u32(36 + bytes);
        f.write("WAVEfmt ", 8);
        u32(16);
        // Format 3 is IEEE float and 1 is plain PCM. The loader needs this to tell the two apart,
        // as the bit count alone does not.
        u16(c.bits == 32 ? 3 : 1);
        u16(static_cast<uint16_t>(c.channels));
        u32(rate);
        u32(static_cast<uint32_t>(rate * c.channels * c.bits / 8));
        // Bytes in one frame over all channels: 6 * 16 / 8 = 12 for the six-channel case.
        u16(static_cast<uint16_t>(c.channels * c.bits / 8));
        u16(static_cast<uint16_t>(c.bits));
        f.write("data", 4);
        u32(bytes);
        for (int i = 0; i < framesN; ++i)
            for (int ch = 0; ch < c.channels; ++ch) {
                double v = 0.5 * std::sin(2 * M_PI * 440 * i / rate);
                if (c.bits == 32) {
                    float x = static_cast<float>(v);
                    f.write(reinterpret_cast<const char*>(&x), 4);
                } else if (c.bits == 16) {
                    // Goes through int16_t first, because converting a negative double straight to
                    // an unsigned type is undefined.
                    u16(static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
                } else {
                    // 8-bit WAV samples are unsigned with silence at 128, so the peak of 0.5 is
                    // stored as 191.
                    uint8_t x = static_cast<uint8_t>(128 + v * 127);
                    f.write(reinterpret_cast<const char*>(&x), 1);
                }
            }
        // Closing flushes the samples; otherwise the loader could find a file that is cut short.
        f.close();
        auto clip = AudioClip::loadFile(path);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->channels(), c.expectChannels);
        EXPECT_EQ(clip->sampleRate(), rate);
        EXPECT_NEAR(clip->length(), 0.5, 0.001);
        // The input peaks at about 16383 on the 16-bit scale. The lower bound leaves room for
        // mixing channels down, but still catches silence or floats that were cut to whole numbers
        // without being scaled.
        int16_t peak = 0;
        for (int16_t v : clip->samples()) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
        EXPECT_GT(peak, 6000);
    }
    EXPECT_EQ(AudioClip::load("no/such/clip.wav"), nullptr);
}

TEST(AudioClipTest, NamesOutsideTheAssetsFolderAreRefused) {
    // A real sound outside every search path: only the name's place may refuse it.
    const std::filesystem::path outside = std::filesystem::temp_directory_path() / ("iw-outside-" + std::to_string(::getpid()) + ".wav");
    // Checked first, so that a missing sound shows up as a clear failure and not as an exception
    // from the copy. The process id in the copy's name keeps test runs that overlap from sharing a
    // file.
    ASSERT_TRUE(std::filesystem::exists(std::string(IRONWING_GENERATED_ASSET_DIR) + "/audio/coin.wav"));
    std::filesystem::copy_file(std::string(IRONWING_GENERATED_ASSET_DIR) + "/audio/coin.wav", outside,
                               std::filesystem::copy_options::overwrite_existing);
    // Three ways to name the same file: its full path, a climb out through parent folders, and a
    // "file:" prefix.
    const std::string names[] = {outside.string(), "../../../../../../.." + outside.string(), "file:" + outside.string()};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Each name must produce its own message, so lines from the one before are dropped. The
        // message matters because a null result could also just mean that the file was not found.
        log::clearLines();
        EXPECT_EQ(AudioClip::load(name), nullptr);
        bool said = false;
        for (const auto& l : log::lines()) said = said || l.find("assets folder") != std::string::npos;
        EXPECT_TRUE(said);
    }
    std::filesystem::remove(outside);
    // Shows that the refusals above come from where the names point, and that loading itself
    // works.
    EXPECT_NE(AudioClip::load("audio/coin.wav"), nullptr) << "a name inside the assets still loads";
}

} // namespace
} // namespace iw::test

#include "AudioFixture.h"

#include "tools/synth/Dsp.h"
#include "tools/synth/Loudness.h"
#include "tools/synth/Synth.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace iw::test {
namespace {

const std::string kAudioDir = std::string(IRONWING_GENERATED_ASSET_DIR) + "/audio/";

// Every sound the game asks for, by the cue that uses it.
const char* const kExpected[] = {
    "rocket_fire", "mini_gun_fire", "blast", "enemy_die", "enemy_fire", "button_click", "robot_death",
    "ignition_failure", "car_engine", "car_crash", "dialogue_box", "level_complete", "level_fail", "ouch",
    "fly_take_off", "coin", "stamp", "warning_beep", "robot_off", "spark", "claim_reward", "scroll", "metal",
    "music_menu", "music_gameplay", "music_selection", "camera_shutter", "hit_body", "hit_metal",
    "mini_gun_spin_up", "mini_gun_spin_down", "transform", "jet_engine",
};

// The class each clip belongs to: moving a clip to another class changes how loud it is made.
const std::map<std::string, std::string> kClassOf = {
    {"blast", "explosion"}, {"car_crash", "explosion"}, {"rocket_fire", "weapon"}, {"mini_gun_fire", "weapon"},
    {"enemy_fire", "enemy"}, {"enemy_die", "enemy"}, {"ouch", "enemy"}, {"robot_death", "robot"},
    {"robot_off", "robot"}, {"fly_take_off", "robot"}, {"transform", "robot"}, {"mini_gun_spin_up", "robot"},
    {"hit_metal", "impact"}, {"hit_body", "impact"}, {"metal", "impact"}, {"car_engine", "world"},
    {"ignition_failure", "world"}, {"spark", "world"}, {"jet_engine", "world"}, {"mini_gun_spin_down", "world"}, {"warning_beep", "alert"},
    {"coin", "jingle"}, {"dialogue_box", "jingle"}, {"level_complete", "jingle"}, {"level_fail", "jingle"},
    {"claim_reward", "jingle"}, {"button_click", "ui"}, {"stamp", "ui"}, {"scroll", "ui"}, {"camera_shutter", "ui"},
    {"music_menu", "music"}, {"music_gameplay", "music"}, {"music_selection", "music"},
};

double targetOf(const std::string& cls) {
    for (const synth::SoundClass& c : synth::soundClasses())
        if (cls == c.name) return c.lufs;
    ADD_FAILURE() << "no class " << cls;
    return 0;
}

struct Decoded {
    std::vector<float> samples;
    int channels = 1;
};

// What the game plays: the 16-bit file as the build wrote it.
Decoded decode(const std::string& name) {
    Decoded d;
    auto clip = AudioClip::loadFile(kAudioDir + name + ".wav");
    if (!clip) return d;
    d.channels = clip->channels();
    for (int16_t v : clip->samples()) d.samples.push_back(static_cast<float>(v) / 32768.0f);
    return d;
}

// Energy in a band, through two cascaded band-pass stages.
double bandPower(const std::vector<float>& mono, double lowHz, double highHz, size_t from = 0, size_t to = SIZE_MAX) {
    synth::Svf a, b, c, d;
    double sum = 0;
    to = std::min(to, mono.size());
    for (size_t i = 0; i < to; ++i) {
        double y = b.high(a.high(mono[i], lowHz), lowHz);
        y = d.low(c.low(y, highHz), highHz);
        if (i >= from) sum += y * y;
    }
    return sum / static_cast<double>(std::max<size_t>(to - from, 1));
}

std::vector<float> mixDown(const Decoded& d) {
    if (d.channels == 1) return d.samples;
    std::vector<float> m;
    for (size_t i = 0; i + 1 < d.samples.size(); i += 2) m.push_back(0.5f * (d.samples[i] + d.samples[i + 1]));
    return m;
}

// A click is a burst of energy above 12 kHz, far beyond what comes both before and after it: a
// note cut off or started at full level. A drum's onset is followed by its own decay and does not
// count. Returns the worst ratio of a 1 ms window to the louder of the 15 ms on either side.
double worstClick(const std::vector<float>& mono, size_t* where = nullptr) {
    synth::Svf a, b;
    std::vector<double> e(mono.size());
    double total = 0;
    for (size_t i = 0; i < mono.size(); ++i) {
        const double y = b.high(a.high(mono[i], 12000), 12000);
        e[i] = y * y;
        total += e[i];
    }
    const double floor = 1e-3 * total / static_cast<double>(std::max<size_t>(mono.size(), 1)) + 1e-10;
    std::vector<double> prefix(e.size() + 1, 0.0);
    for (size_t i = 0; i < e.size(); ++i) prefix[i + 1] = prefix[i] + e[i];
    auto mean = [&](size_t lo, size_t hi) { return hi > lo ? (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo) : 0.0; };
    const size_t shortLen = 44, side = 662;
    double worst = 0;
    for (size_t i = 0; i + shortLen <= e.size(); i += shortLen / 2) {
        const double inside = mean(i, i + shortLen);
        const double before = mean(i > side ? i - side : 0, i);
        const double after = mean(i + shortLen, std::min(e.size(), i + shortLen + side));
        const double ratio = inside / (std::max(before, after) + floor);
        if (ratio > worst) {
            worst = ratio;
            if (where) *where = i;
        }
    }
    return worst;
}
constexpr double kClickRatio = 1000.0; // a cut note scores about 150,000, a drum onset under 100

// Rendering everything takes seconds; the tests share one render.
const synth::Sound& rendered(const std::string& name) {
    static std::map<std::string, synth::Sound> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, synth::render(name)).first;
    return it->second;
}

TEST(GeneratedSounds, EveryCueIsOnDiskAudibleAndUnclipped) {
    for (const char* name : kExpected) {
        SCOPED_TRACE(name);
        auto clip = AudioClip::loadFile(kAudioDir + name + ".wav");
        ASSERT_TRUE(clip) << "missing " << name;
        const bool music = std::string(name).starts_with("music_");
        EXPECT_EQ(clip->channels(), music ? 2 : 1) << "effects are mono so they can be placed in 3D";
        EXPECT_GT(clip->length(), music ? 20.0f : 0.05f);
        int peak = 0;
        double sum = 0;
        for (int16_t v : clip->samples()) {
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            sum += double(v) * v;
        }
        const double rmsLevel = std::sqrt(sum / static_cast<double>(clip->samples().size())) / 32768.0;
        EXPECT_GT(peak, 32768 / 4) << "too quiet";
        EXPECT_LT(peak, 32767) << "clipped";
        EXPECT_GT(rmsLevel, 0.02);
    }
}

TEST(GeneratedSounds, TheSynthesizerIsDeterministicAndTheFilesAreCurrent) {
    EXPECT_EQ(synth::soundNames().size(), std::size(kExpected));
    for (const std::string& name : synth::soundNames()) {
        SCOPED_TRACE(name);
        const synth::Sound& a = rendered(name);
        EXPECT_TRUE(synth::encodeWav(synth::render(name)) == synth::encodeWav(a)) << "two renders differ";
        std::ifstream f(kAudioDir + name + ".wav", std::ios::binary);
        std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(synth::encodeWav(a) == onDisk) << "a second render differs from the build's";
    }
    EXPECT_TRUE(synth::render("no_such_sound").samples.empty());
}

TEST(GeneratedSounds, EveryClassMeetsItsLoudnessUnderTheTruePeakCeiling) {
    for (const char* name : kExpected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(kClassOf.count(name)) << "no class for " << name;
        const Decoded d = decode(name);
        ASSERT_FALSE(d.samples.empty());
        const synth::Loudness m = synth::measure(d.samples, d.channels, 44100);
        EXPECT_NEAR(m.integrated, targetOf(kClassOf.at(name)), 2.0) << "LUFS";
        EXPECT_LT(m.truePeak, synth::kTruePeakCeiling) << "dBTP";
        EXPECT_LT(m.samplePeak, -1.0) << "dBFS";
    }
}

TEST(GeneratedSounds, ClassesRankAsTheMixNeedsThem) {
    const double top = std::min(targetOf("explosion"), targetOf("weapon"));
    for (const synth::SoundClass& c : synth::soundClasses()) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        if (name != "explosion" && name != "weapon") {
            EXPECT_LT(c.lufs, top) << "explosions and the player's guns lead";
        }
        if (name != "ui") {
            EXPECT_GT(c.lufs, targetOf("ui")) << "the UI is the quietest";
        }
        if (name != "ui" && name != "music") {
            EXPECT_GT(c.lufs, targetOf("music")) << "effects sit over the music";
        }
    }
    EXPECT_GE(targetOf("enemy"), targetOf("impact")) << "being shot at is heard";
}

// The loudness meter itself, on signals whose loudness is known: a 1 kHz sine at -20 dBFS in both
// channels reads -20 LUFS (the offset cancels the weighting's gain there), in one channel 3 LU
// less, silence after it is gated away (but for the blocks that straddle the edge), and rumble
// counts for little.
TEST(GeneratedSounds, TheMeterReadsKnownSignals) {
    auto sine = [](double db, double hz, double seconds, int channels) {
        std::vector<float> s;
        for (int i = 0; i < static_cast<int>(seconds * 44100); ++i)
            for (int c = 0; c < channels; ++c)
                s.push_back(static_cast<float>(synth::dbGain(db) * std::sin(2 * M_PI * hz * i / 44100)));
        return s;
    };
    EXPECT_NEAR(synth::measure(sine(-20, 1000, 3, 1), 1, 44100).integrated, -23.01, 0.05);
    EXPECT_NEAR(synth::measure(sine(-20, 1000, 3, 2), 2, 44100).integrated, -20.0, 0.05);
    std::vector<float> gated = sine(-20, 1000, 3, 1);
    gated.resize(gated.size() * 3, 0.0f); // six seconds of silence after the tone
    EXPECT_NEAR(synth::measure(gated, 1, 44100).integrated, -23.01, 0.3);
    EXPECT_LT(synth::measure(sine(-20, 20, 3, 1), 1, 44100).integrated, -35) << "rumble is weighted down";
    // A sine near a quarter of the rate peaks between samples.
    std::vector<float> between;
    for (int i = 0; i < 4410; ++i) between.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * 11025.0 * i / 44100 + M_PI / 4)));
    EXPECT_NEAR(synth::measure(between, 1, 44100).samplePeak, -9.03, 0.05);
    EXPECT_NEAR(synth::measure(between, 1, 44100).truePeak, -6.02, 0.3);
}

TEST(GeneratedSounds, NotesStartAndEndWithoutAClick) {
    // The detector sees a note cut off mid-cycle, as the coin once was.
    std::vector<float> cut;
    for (int i = 0; i < 44100 / 4; ++i) {
        const double t = i / 44100.0;
        cut.push_back(static_cast<float>(t < 0.075 ? 0.5 * std::sin(2 * M_PI * 987.77 * t)
                                                   : 0.5 * std::sin(2 * M_PI * 1318.5 * t) * std::min((t - 0.075) / 0.002, 1.0)));
    }
    EXPECT_GT(worstClick(cut), kClickRatio);

    for (const auto& [name, cls] : kClassOf) {
        // Guns, blasts and crackles are meant to crack; notes are not.
        if (cls != "jingle" && cls != "alert" && cls != "music") continue;
        SCOPED_TRACE(name);
        const std::vector<float> m = mixDown(decode(name));
        ASSERT_FALSE(m.empty());
        size_t at = 0;
        EXPECT_LT(worstClick(m, &at), kClickRatio) << "at " << at / 44.1 << " ms";
    }
    for (const std::string& name : synth::soundNames()) {
        const synth::Sound& s = rendered(name);
        if (s.loops) continue;
        SCOPED_TRACE(name);
        EXPECT_LT(std::abs(s.samples.front()), 0.01f) << "starts at full level";
        EXPECT_LT(std::abs(s.samples.back()), 0.001f) << "stops at full level";
    }
}

TEST(GeneratedSounds, GameplayMusicCarriesItsTuneFromTheStartAndCutsThrough) {
    const std::vector<float> m = mixDown(decode("music_gameplay"));
    ASSERT_GT(m.size(), 44100u * 50) << "a loop long enough not to wear out";
    const double presence = bandPower(m, 1000, 4000), lowMids = bandPower(m, 200, 500);
    EXPECT_GT(10 * std::log10(presence / lowMids), -6.0) << "the 1-4 kHz band under the low mids";
    // The lead plays from the first bar: the first eight bars are as present as the whole.
    const double opening = bandPower(m, 1000, 4000, 0, static_cast<size_t>(44100 * 14.5));
    EXPECT_GT(10 * std::log10(opening / presence), -3.0);
}

TEST(GeneratedSounds, MiniGunRoundsDifferFromSecondToSecond) {
    const std::vector<float> m = decode("mini_gun_fire").samples;
    ASSERT_GT(m.size(), 44100u * 2);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < 44100; ++i) {
        ab += double(m[i]) * m[i + 44100];
        aa += double(m[i]) * m[i];
        bb += double(m[i + 44100]) * m[i + 44100];
    }
    EXPECT_LT(ab / std::sqrt(aa * bb), 0.9) << "one second repeats the last";
}

// A loop's last sample must run into its first like any two neighbours do.
TEST(GeneratedSounds, LoopsJoinWithoutAClick) {
    for (const std::string& name : synth::soundNames()) {
        const synth::Sound& s = rendered(name);
        if (!s.loops) continue;
        SCOPED_TRACE(name);
        const size_t ch = static_cast<size_t>(s.channels), n = s.samples.size() / ch;
        for (size_t c = 0; c < ch; ++c) {
            double sum = 0;
            for (size_t i = 1; i < n; ++i) sum += std::pow(s.samples[i * ch + c] - s.samples[(i - 1) * ch + c], 2);
            const double typical = std::sqrt(sum / static_cast<double>(n - 1));
            const double seam = std::abs(s.samples[c] - s.samples[(n - 1) * ch + c]);
            EXPECT_LT(seam, 4 * typical + 1e-3);
        }
    }
}

} // namespace
} // namespace iw::test

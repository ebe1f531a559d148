#include "AudioFixture.h"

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
};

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

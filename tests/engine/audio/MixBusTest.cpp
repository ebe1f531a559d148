#include "AudioFixture.h"

#include "engine/audio/AudioFollow.h"
#include "engine/audio/Limiter.h"

#include <algorithm>
#include <random>

namespace iw::test {
namespace {

// Below the ceiling the limiter only delays; above it no sample gets through, whatever the
// material, and the gain moves without steps.
TEST(Limiter, PassesQuietSignalsAndHoldsEveryPeakUnderTheCeiling) {
    struct Case {
        const char* name;
        double level; // peak of the input
        bool bursts;  // noise bursts with silence between, or a steady tone
    };
    for (const Case& c : {Case{"quiet tone", 0.5, false}, Case{"tone 12 dB over", 3.5, false},
                          Case{"bursts 20 dB over", 9.0, true}, Case{"quiet bursts", 0.6, true}}) {
        SCOPED_TRACE(c.name);
        Limiter lim(0.891, 66, 3528);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> noise(-1, 1);
        std::vector<double> in, out;
        for (int i = 0; i < 44100; ++i) {
            const double x = c.bursts ? ((i / 2205) % 3 == 0 ? noise(rng) : 0.0) : std::sin(2 * M_PI * 220 * i / 44100.0);
            in.push_back(c.level * x);
            out.push_back(lim.process(in.back(), -in.back()).first);
        }
        double peak = 0, worstStep = 0, prevGain = -1;
        for (size_t i = static_cast<size_t>(lim.latency()); i < out.size(); ++i) {
            peak = std::max(peak, std::abs(out[i]));
            const double src = in[i - static_cast<size_t>(lim.latency())];
            if (c.level <= 0.891) {
                EXPECT_NEAR(out[i], src, 1e-12) << "at " << i;
            }
            if (std::abs(src) > 0.2) {
                const double g = out[i] / src;
                if (prevGain >= 0) worstStep = std::max(worstStep, std::abs(g - prevGain));
                prevGain = g;
            }
        }
        EXPECT_LE(peak, 0.891 + 1e-9);
        if (!c.bursts) {
            EXPECT_LT(worstStep, 0.05) << "the gain jumps";
        }
        EXPECT_NEAR(lim.lowestGain(), std::min(1.0, 0.891 / c.level), c.bursts ? 0.05 : 0.01);
    }
}

class MixBus : public AudioTest {
protected:
    MixBus() : AudioTest(AudioOutput::loopback) {}
};

// Four loud clips at once mix well over full scale; what leaves the bus stays under its ceiling.
TEST_F(MixBus, NoCombinationOfSourcesGoesOverTheCeiling) {
    if (audio.output() != AudioOutput::loopback) GTEST_SKIP() << "no loopback device";
    std::vector<AudioSource*> loud;
    for (int i = 0; i < 4; ++i) {
        loud.push_back(source(toneClip(1.0, 200 + 50 * i, 0.95f), "Loud" + std::to_string(i)));
        loud.back()->play();
    }
    int peak = 0;
    for (int f = 0; f < 30; ++f) {
        engine.frame(1.0 / 60);
        for (int16_t v : audio.render(audio.sampleRate() / 60)) peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    EXPECT_GT(audio.peakBeforeLimiter(), 1.2f) << "the sum goes over full scale";
    EXPECT_LE(peak / 32767.0, AudioSystem::kLimiterCeiling + 1e-4);
    EXPECT_LT(audio.limiterLowestGain(), 0.75f);
}

// Ducking lowers the music bus alone, for the hold, and brings it back; the source's own volume
// (the player's setting) never changes.
TEST_F(MixBus, DuckingLowersOnlyTheMusicBusAndLetsItBack) {
    AudioSystem recording(AudioOutput::recording);
    engine.removeSystem(&audio);
    engine.addSystem(&recording);
    AudioSource* music = source(toneClip(4.0), "Music");
    music->bus = "music";
    music->loop = true;
    AudioSource* fx = source(toneClip(4.0), "Fx");
    music->play();
    fx->play();
    engine.frame(1.0 / 60);
    auto gainOf = [&](AudioSource* s) {
        float g = -1;
        for (const auto& e : Journal::channel("audio"))
            if (e["op"] == "gain" && e["voice"] == s->gameObject().path()) g = e["gain"].get<float>();
        return g;
    };
    recording.duck(-9.0f, 0.5f, 0.5f);
    for (int i = 0; i < 6; ++i) engine.frame(1.0 / 60);
    EXPECT_NEAR(20 * std::log10(gainOf(music)), -9.0, 0.3);
    EXPECT_FLOAT_EQ(music->volume, 1.0f);
    EXPECT_FLOAT_EQ(gainOf(fx), 1.0f) << "effects are not ducked";
    recording.duck(-3.0f, 0.1f); // a lighter duck does not lift a deeper one
    engine.frame(1.0 / 60);
    EXPECT_NEAR(20 * std::log10(gainOf(music)), -9.0, 0.3);
    for (int i = 0; i < 40; ++i) engine.frame(1.0 / 60);
    EXPECT_GT(gainOf(music), 0.5f) << "coming back";
    for (int i = 0; i < 30; ++i) engine.frame(1.0 / 60);
    EXPECT_FLOAT_EQ(gainOf(music), 1.0f);
    engine.removeSystem(&recording);
    engine.addSystem(&audio);
}

} // namespace
} // namespace iw::test

namespace iw::test {
namespace {

// An engine sound kept with the other sounds follows its vehicle and, when asked, plays only
// while the vehicle is out.
TEST_F(AudioTest, AnEngineSoundFollowsItsVehicleAndPlaysWhileItIsOut) {
    GameObject* car = scene->createObject("Car");
    car->setActive(false);
    AudioSource* engineSound = source(toneClip(2.0), "Engine");
    engineSound->loop = true;
    engineSound->spatial = true;
    auto* follow = engineSound->gameObject().addComponent<AudioFollow>();
    follow->target = "/Car";
    follow->whileActive = true;
    advance(0.1);
    EXPECT_FALSE(engineSound->isPlaying()) << "the car is not out";
    car->setActive(true);
    car->transform().setPosition({12, 0, 30});
    advance(0.1);
    EXPECT_TRUE(engineSound->isPlaying());
    EXPECT_EQ(engineSound->transform().position(), glm::vec3(12, 0, 30));
    car->transform().setPosition({14, 0, 31});
    advance(0.05);
    EXPECT_EQ(engineSound->transform().position(), glm::vec3(14, 0, 31));
    car->setActive(false);
    advance(0.05);
    EXPECT_FALSE(engineSound->isPlaying());
}

} // namespace
} // namespace iw::test

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Mixing cost of the game's sound set through OpenAL Soft's loopback device: every source
// looping at once, effects placed in 3D around the listener, music flat.
static void BM_MixLoopback(benchmark::State& state) {
    iw::log::setQuiet(true);
    const int sourceCount = static_cast<int>(state.range(0));
    iw::Engine engine;
    iw::AudioSystem audio(iw::AudioOutput::loopback);
    if (audio.output() != iw::AudioOutput::loopback) {
        state.SkipWithError("no OpenAL Soft loopback device");
        return;
    }
    iw::Scene& scene = engine.loadSceneNow("bench");
    engine.addSystem(&audio);
    const char* names[] = {"rocket_fire", "mini_gun_fire", "blast", "enemy_die", "enemy_fire", "button_click",
                           "robot_death", "ignition_failure", "car_engine", "car_crash", "dialogue_box",
                           "level_complete", "level_fail", "ouch", "fly_take_off", "coin", "stamp", "warning_beep",
                           "robot_off", "spark", "claim_reward", "scroll", "metal", "music_menu", "music_gameplay",
                           "music_selection"};
    const std::string dir = std::string(IRONWING_GENERATED_ASSET_DIR) + "/audio/";
    scene.createObject("Camera")->addComponent<iw::AudioListener>();
    for (int i = 0; i < sourceCount; ++i) {
        auto* o = scene.createObject("Source" + std::to_string(i));
        o->transform().setPosition({(i % 7) * 3.0f - 9.0f, 0, (i / 7) * 4.0f - 6.0f});
        auto* s = o->addComponent<iw::AudioSource>();
        s->playOnAwake = false;
        s->clip = iw::AudioClip::load(dir + names[i % std::size(names)] + ".wav");
        if (!s->clip) {
            state.SkipWithError("generated sounds missing");
            return;
        }
        s->loop = true;
        s->spatial = s->clip->channels() == 1;
        s->play();
    }
    engine.frame(1.0 / 60);
    const int second = audio.sampleRate();
    for (auto _ : state) {
        std::vector<int16_t> out = audio.render(second);
        benchmark::DoNotOptimize(out.data());
    }
    // One iteration is one second of sound, so this reads as CPU seconds per second of audio:
    // the share of one core ("4m" is 4 ms a second, 0.4 %).
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine.removeSystem(&audio);
}
BENCHMARK(BM_MixLoopback)->Arg(26)->Arg(32)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

/*
 * Picks a mixer back end and then drives it once per frame from the lists of attached sources and
 * enabled listeners. Each system remembers the one that was current before it and puts that one
 * back when it is destroyed while current. Every frame the music duck advances first, then the
 * listener pose and the sources are sent, and the back end updates last. In loopback mode render
 * pulls the mix out through the limiter. The lists hold plain pointers, so components must take
 * themselves off before they die.
 */
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace iw {
namespace {
AudioSystem* g_current = nullptr;
} // namespace

// output_ starts as the request and ends as what was opened, falling back to recording when OpenAL
// fails.
AudioSystem::AudioSystem(AudioOutput output) : output_(output), previous_(g_current) {
    std::string why;
    if (output == AudioOutput::automatic || output == AudioOutput::device) {
        backend_ = OpenAlBackend::open(OpenAlBackend::Mode::device, &why);
        output_ = AudioOutput::device;
        if (!backend_) {
            log::warn("audio: {}; sounds are recorded, not played", why);
            output_ = AudioOutput::recording;
        }
    } else if (output == AudioOutput::loopback) {
        backend_ = OpenAlBackend::open(OpenAlBackend::Mode::loopback, &why);
        if (!backend_) {
            log::warn("audio: {}; sounds are recorded, not played", why);
            output_ = AudioOutput::recording;
        }
    }
    if (!backend_) backend_ = std::make_unique<RecordingBackend>();
    g_current = this;
}

// Walks a copy because releaseVoices calls detach, which erases from sources_ during the loop.
AudioSystem::~AudioSystem() {
    // Sources outlive the system in some teardown orders; they find the next system on their own.
    for (AudioSource* s : std::vector<AudioSource*>(sources_)) s->releaseVoices();
    sources_.clear();
    if (g_current == this) g_current = previous_;
}

AudioSystem& AudioSystem::current() {
    if (g_current) return *g_current;
    // Built on first need. Its constructor makes it current, so later calls return at the line
    // above, and a system created afterwards hands back to it.
    static AudioSystem fallback(AudioOutput::recording);
    return fallback;
}

// The limiter keeps its state between calls, so consecutive blocks join without a seam. Its
// look-ahead of 66 frames delays the output by 65.
std::vector<int16_t> AudioSystem::render(int frames) {
    auto* al = dynamic_cast<OpenAlBackend*>(backend_.get());
    if (!al || al->mode() != OpenAlBackend::Mode::loopback || frames <= 0) return {};
    std::vector<float> mixed(static_cast<size_t>(frames) * 2);
    al->render(mixed.data(), frames);
    std::vector<int16_t> out(mixed.size());
    for (size_t i = 0; i < mixed.size(); i += 2) {
        peakIn_ = std::max({peakIn_, std::abs(mixed[i]), std::abs(mixed[i + 1])});
        auto [l, r] = limiter_.process(mixed[i], mixed[i + 1]);
        // The limiter holds values within 0.891, so the largest result is about 29195 and fits 16
        // bits.
        out[i] = static_cast<int16_t>(std::lround(l * 32767.0));
        out[i + 1] = static_cast<int16_t>(std::lround(r * 32767.0));
    }
    return out;
}

int AudioSystem::sampleRate() const {
    auto* al = dynamic_cast<const OpenAlBackend*>(backend_.get());
    return al ? al->sampleRate() : OpenAlBackend::kLoopbackRate;
}

void AudioSystem::setMasterVolume(float volume) {
    master_ = unitVolume(volume);
    applyMaster();
}

void AudioSystem::setHeadroom(float db) {
    // Positive headroom is cut to 0, so it can only lower the mix: -6 dB multiplies the master
    // volume by about 0.5.
    headroomDb_ = std::min(db, 0.0f);
    applyMaster();
}

void AudioSystem::applyMaster() { backend_->setMasterGain(master_ * std::pow(10.0f, headroomDb_ / 20.0f)); }

void AudioSystem::duck(float depthDb, float holdSeconds, float releaseSeconds) {
    // Depths are negative, so min keeps the deeper one: asking for -6 during a -12 duck leaves
    // -12. The release time is simply replaced by the newest.
    duckDepth_ = std::min(duckDepth_, std::min(depthDb, 0.0f));
    duckHold_ = std::max(duckHold_, holdSeconds);
    duckRelease_ = std::max(releaseSeconds, 0.01f);
}

// Down at 200 dB/s (a few frames), back at depth/release; the gain moves in 0.5 dB steps so the
// mixer hears of it a few times per duck, not every frame.
void AudioSystem::stepDuck(float dt) {
    if (duckHold_ > 0) {
        // At 60 frames a second a -12 dB duck passes -3.3, -6.7 and -10 and lands on -12 in the
        // fourth frame. The hold time already runs during the descent.
        duckDb_ = std::max(duckDepth_, duckDb_ - 200.0f * dt);
        duckHold_ -= dt;
    } else if (duckDb_ < 0) {
        // duckDepth_ is negative, so subtracting raises the level: -12 dB over 0.8 s climbs 15 dB
        // a second. The depth is cleared only at 0, since it sets this slope.
        duckDb_ = std::min(0.0f, duckDb_ - duckDepth_ * dt / duckRelease_);
        if (duckDb_ >= 0) duckDepth_ = 0;
    } else {
        // A duck without hold time never descends, so its depth is dropped here and cannot deepen
        // a later one.
        duckDepth_ = 0;
    }
    const float stepped = std::round(duckDb_ * 2.0f) / 2.0f;
    musicGain_ = std::pow(10.0f, stepped / 20.0f);
}

void AudioSystem::lateFrame() {
    // Comes before the sources sync, so music picks up this frame's gain.
    stepDuck(Time::unscaledDeltaTime());
    if (AudioListener* l = listener()) {
        const Transform& t = l->transform();
        backend_->setListener(t.position(), t.forward(), t.up());
    }
    for (AudioSource* s : sources_) s->sync();
    backend_->update();
}

void AudioSystem::sceneWillUnload(Scene&) { listeners_.clear(); }

void AudioSystem::attach(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::detach(AudioSource* s) { std::erase(sources_, s); }

void AudioSystem::listenerEnabled(AudioListener* l) {
    // Erasing first moves a listener that is enabled again to the end without listing it twice.
    std::erase(listeners_, l);
    listeners_.push_back(l);
}

void AudioSystem::listenerDisabled(AudioListener* l) { std::erase(listeners_, l); }

} // namespace iw

#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace iw {
namespace {
AudioSystem* g_current = nullptr;
} // namespace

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

AudioSystem::~AudioSystem() {
    // Sources outlive the system in some teardown orders; they find the next system on their own.
    for (AudioSource* s : std::vector<AudioSource*>(sources_)) s->releaseVoices();
    sources_.clear();
    if (g_current == this) g_current = previous_;
}

AudioSystem& AudioSystem::current() {
    if (g_current) return *g_current;
    static AudioSystem fallback(AudioOutput::recording);
    return fallback;
}

std::vector<int16_t> AudioSystem::render(int frames) {
    auto* al = dynamic_cast<OpenAlBackend*>(backend_.get());
    if (!al || al->mode() != OpenAlBackend::Mode::loopback || frames <= 0) return {};
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    al->render(out.data(), frames);
    return out;
}

int AudioSystem::sampleRate() const {
    auto* al = dynamic_cast<const OpenAlBackend*>(backend_.get());
    return al ? al->sampleRate() : OpenAlBackend::kLoopbackRate;
}

void AudioSystem::setMasterVolume(float volume) {
    master_ = unitVolume(volume);
    backend_->setMasterGain(master_);
}

void AudioSystem::lateFrame() {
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
    std::erase(listeners_, l);
    listeners_.push_back(l);
}

void AudioSystem::listenerDisabled(AudioListener* l) { std::erase(listeners_, l); }

} // namespace iw

/*
 * Turns a component's public fields into calls on mixer voices: one main voice for the source's
 * own clip and a small pool for one-shots. Both kinds go through send, which compares the wanted
 * settings with those last sent and passes on the differences, with play calling it before a start
 * and sync calling it again each frame. The source binds itself to the current audio system when
 * it first needs one and keeps that system until releaseVoices. The main voice is created by the
 * first play, so the queries answer false or zero before then.
 */
#include "engine/audio/AudioSource.h"

#include <cmath>
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>

namespace iw {

static const auto reg = registerComponent<AudioSource>("AudioSource", [](TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("spatial", &AudioSource::spatial)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .field("bus", &AudioSource::bus)
        .op("play", &AudioSource::play)
        .op("pause", &AudioSource::pause)
        .op("unPause", &AudioSource::unPause)
        .op("stop", &AudioSource::stop);
});

// Being bound is also what puts the source on the system's list for sync. A system made later does
// not take over a bound source; only releaseVoices clears the pointer, and the next call here then
// picks whichever system is current.
AudioBackend* AudioSource::mixer() {
    if (!system_) {
        system_ = &AudioSystem::current();
        system_->attach(this);
    }
    return &system_->backend();
}

bool AudioSource::ready(const char* what) {
    if (isActiveAndEnabled()) return true;
    log::warn("audio: cannot {} '{}': the source is disabled or inactive", what, gameObject().path());
    return false;
}

bool AudioSource::positioned(const AudioClip* c) const { return spatial && c && c->channels() == 1; }

// The sent fields start at values outside the legal range, so a new voice receives every setting
// on its first pass. The clip goes first and must be set before the voice is played, because the
// OpenAL back end stops a voice when its clip changes.
void AudioSource::send(Voice& v, bool looping) {
    AudioBackend& m = *mixer();
    if (v.id == 0) return;
    if (v.sentClip != v.clip.get()) {
        m.setClip(v.id, v.clip);
        v.sentClip = v.clip.get();
    }
    const float busGain = bus == "music" ? system_->musicBusGain() : 1.0f;
    // NaN passes std::clamp: a volume that is not a number is silence, never sent on.
    const float gain =
        mute ? 0.0f : unitVolume(volume) * (v.scale > 0.0f && std::isfinite(v.scale) ? v.scale : 0.0f) * busGain;
    // With volume 0.5, scale 1 and a music bus at 0.5 the gain is 0.25, sent once and then not
    // again until one of the factors moves. A scale above 1 can lift the result above 1.
    if (gain != v.sentGain) m.setGain(v.id, v.sentGain = gain);
    const float rate = std::clamp(pitch, 0.01f, 10.0f);
    if (rate != v.sentPitch) m.setPitch(v.id, v.sentPitch = rate);
    if (int l = looping ? 1 : 0; l != v.sentLoop) m.setLooping(v.id, (v.sentLoop = l) != 0);
    const bool place = positioned(v.clip.get());
    // Warns once per source, since this runs every frame.
    if (spatial && v.clip && !place && !warnedStereo_) {
        warnedStereo_ = true;
        log::warn("audio: '{}' is spatial but its clip '{}' is stereo; it plays flat", gameObject().path(), v.clip->name());
    }
    if (int s = place ? 1 : 0; s != v.sentSpatial || minDistance != v.sentMin || maxDistance != v.sentMax) {
        v.sentSpatial = s;
        v.sentMin = minDistance;
        v.sentMax = maxDistance;
        m.setSpatial(v.id, place, minDistance, maxDistance);
    }
    // Position is sent on each pass without a comparison, and after setSpatial, because the OpenAL
    // back end ignores positions for a voice that is still flat.
    if (place) m.setPosition(v.id, transform().position());
}

void AudioSource::play() {
    if (!ready("play")) return;
    AudioBackend& m = *mixer();
    // A failed creation leaves the id at 0; send then returns early, and the next play tries
    // again.
    if (main_.id == 0) main_.id = m.createVoice(gameObject().path());
    main_.clip = clip;
    send(main_, loop);
    m.play(main_.id);
    // One-shots halted by pause resume together with the main clip.
    for (Voice& s : shots_)
        if (m.state(s.id) == VoiceState::paused) m.play(s.id);
}

void AudioSource::pause() {
    if (!system_) return;
    AudioBackend& m = system_->backend();
    if (main_.id && m.state(main_.id) == VoiceState::playing) m.pause(main_.id);
    for (Voice& s : shots_)
        if (m.state(s.id) == VoiceState::playing) m.pause(s.id);
}

void AudioSource::unPause() {
    if (!system_ || !isActiveAndEnabled()) return;
    AudioBackend& m = system_->backend();
    if (main_.id && m.state(main_.id) == VoiceState::paused) m.play(main_.id);
    for (Voice& s : shots_)
        if (m.state(s.id) == VoiceState::paused) m.play(s.id);
}

void AudioSource::stop() {
    if (!system_) return;
    AudioBackend& m = system_->backend();
    if (main_.id) m.stop(main_.id);
    for (Voice& s : shots_) m.stop(s.id);
}

bool AudioSource::isPlaying() const {
    return system_ && main_.id && system_->backend().state(main_.id) == VoiceState::playing;
}

bool AudioSource::isPaused() const {
    return system_ && main_.id && system_->backend().state(main_.id) == VoiceState::paused;
}

float AudioSource::time() const { return system_ && main_.id ? system_->backend().playbackTime(main_.id) : 0.0f; }

void AudioSource::setTime(float seconds) {
    if (system_ && main_.id) system_->backend().setPlaybackTime(main_.id, seconds);
}

// Prefers a stopped voice, then grows the pool, then cuts the oldest shot. Paused shots count as
// busy. The pointer refers into shots_, so it holds only until the vector next grows or is
// cleared.
AudioSource::Voice* AudioSource::freeShotVoice() {
    AudioBackend& m = *mixer();
    for (Voice& s : shots_)
        if (m.state(s.id) == VoiceState::stopped) return &s;
    if (static_cast<int>(shots_.size()) < kMaxOneShots) {
        Voice v;
        v.id = m.createVoice(gameObject().path() + "#shot" + std::to_string(shots_.size() + 1));
        // When the mixer refuses another voice the new shot is dropped, and no shot in progress is
        // cut for it.
        if (v.id == 0) return nullptr;
        shots_.push_back(std::move(v));
        return &shots_.back();
    }
    Voice* oldest = &*std::min_element(shots_.begin(), shots_.end(),
                                       [](const Voice& a, const Voice& b) { return a.startedAt < b.startedAt; });
    m.stop(oldest->id);
    return oldest;
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> shot, float volumeScale) {
    if (!shot || !ready("play a one-shot on")) return;
    Voice* v = freeShotVoice();
    if (!v) return;
    v->clip = std::move(shot);
    v->scale = volumeScale;
    // Counts up from 1, so the lowest number marks the oldest shot whatever the clock says.
    v->startedAt = ++starts_;
    send(*v, false);
    mixer()->play(v->id);
}

int AudioSource::oneShotsPlaying() const {
    if (!system_) return 0;
    return static_cast<int>(std::count_if(shots_.begin(), shots_.end(), [&](const Voice& s) {
        return system_->backend().state(s.id) == VoiceState::playing;
    }));
}

void AudioSource::sync() {
    if (!system_) return;
    // A clip swapped on a playing source stops it, as in the editor; the next play uses it.
    if (main_.id) {
        if (main_.clip != clip) main_.clip = clip;
        send(main_, loop);
    }
    // Shots are refreshed too, so a change of volume, mute or pitch reaches those already
    // sounding.
    for (Voice& s : shots_) send(s, false);
}

// Voices go back while the back end still exists, so the system's destructor calls this before its
// members are destroyed. Resetting main_ also forgets what was sent, which makes a later voice
// receive all its settings afresh. Calling it twice does nothing the second time.
void AudioSource::releaseVoices() {
    if (!system_) return;
    AudioBackend& m = system_->backend();
    if (main_.id) m.destroyVoice(main_.id);
    for (Voice& s : shots_) m.destroyVoice(s.id);
    main_ = Voice{};
    shots_.clear();
    system_->detach(this);
    system_ = nullptr;
}

void AudioSource::awake() { mixer(); }

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

// The voices are kept for the next enable; onDestroy gives them back.
void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { releaseVoices(); }

} // namespace iw

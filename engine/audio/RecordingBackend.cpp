/*
 * Simulates playback by arithmetic instead of mixing. A voice stores an offset in clip seconds and
 * the unscaled time at which that offset held, and settle() carries both forward to now. Nothing
 * ticks the voices between calls, so methods that read the position or change how fast it moves
 * settle first, then alter the voice and pass the result to journal(). Voice and listener
 * positions are only stored, and reach the journal when a spatial voice plays. Setters ignore an
 * unknown id, and queries answer it with stopped or zero.
 */
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace iw {

RecordingBackend::Voice* RecordingBackend::find(VoiceId v) {
    auto it = voices_.find(v);
    return it == voices_.end() ? nullptr : &it->second;
}

const RecordingBackend::Voice* RecordingBackend::find(VoiceId v) const {
    auto it = voices_.find(v);
    return it == voices_.end() ? nullptr : &it->second;
}

// Elapsed real time is scaled by pitch. With offset 1.5, pitch 2 and one second gone, the position
// is 3.5; in a 3 second clip a looping voice wraps to 0.5, and any other stops and rewinds to 0.
// It is const so that queries can settle too, which is why the voice map is mutable.
void RecordingBackend::settle(Voice& v) const {
    const double now = Time::unscaledTime();
    if (v.state == VoiceState::playing && v.clip) {
        const double len = v.clip->length();
        double pos = v.offset + (now - v.since) * v.pitch;
        if (pos >= len) {
            // The length check keeps fmod from a zero divisor: a looping clip of no length stops
            // instead.
            if (v.loop && len > 0) {
                pos = std::fmod(pos, len);
            } else {
                v.state = VoiceState::stopped;
                pos = 0;
            }
        }
        v.offset = pos;
    }
    // Moved for paused and stopped voices as well, so idle time is not counted as playback once
    // the voice plays again.
    v.since = now;
}

void RecordingBackend::journal(const Voice& v, const char* op, nlohmann::json extra) const {
    extra["op"] = op;
    extra["voice"] = v.label;
    extra["id"] = v.id;
    extra["real"] = Time::unscaledTime(); // mixing the journal again needs the clock sound runs on
    if (v.clip) extra["clip"] = v.clip->name();
    Journal::record("audio", std::move(extra));
}

VoiceId RecordingBackend::createVoice(const std::string& label) {
    VoiceId id = next_++;
    voices_[id].label = label;
    voices_[id].id = id;
    voices_[id].since = Time::unscaledTime();
    return id;
}

void RecordingBackend::destroyVoice(VoiceId v) { voices_.erase(v); }

void RecordingBackend::setClip(VoiceId id, std::shared_ptr<const AudioClip> clip) {
    Voice* v = find(id);
    if (!v) return;
    v->clip = std::move(clip);
    // The old offset means nothing in the new clip, so even a playing voice stops here and needs
    // another play.
    v->state = VoiceState::stopped;
    v->offset = 0;
    v->since = Time::unscaledTime();
    journal(*v, "clip");
}

void RecordingBackend::setGain(VoiceId id, float gain) {
    if (Voice* v = find(id)) {
        v->gain = gain;
        journal(*v, "gain", {{"gain", gain}});
    }
}

void RecordingBackend::setPitch(VoiceId id, float pitch) {
    if (Voice* v = find(id)) {
        // Time already played must count at the old pitch. Two seconds at pitch 1 and then one at
        // pitch 2 give 4; without this call all three would count double and give 6.
        settle(*v);
        v->pitch = pitch;
        journal(*v, "pitch", {{"pitch", pitch}});
    }
}

void RecordingBackend::setLooping(VoiceId id, bool loop) {
    if (Voice* v = find(id)) {
        // Settled under the old flag, so a clip that has already run out stays stopped when
        // looping is turned on late.
        settle(*v);
        v->loop = loop;
        journal(*v, "loop", {{"loop", loop}});
    }
}

void RecordingBackend::setSpatial(VoiceId id, bool spatial, float minDistance, float maxDistance) {
    if (Voice* v = find(id)) {
        v->spatial = spatial;
        journal(*v, "spatial", {{"spatial", spatial}, {"minDistance", minDistance}, {"maxDistance", maxDistance}});
    }
}

// Positions change every frame; they are reported with each play instead.
void RecordingBackend::setPosition(VoiceId id, const glm::vec3& position) {
    if (Voice* v = find(id)) v->position = position;
}

void RecordingBackend::play(VoiceId id) {
    Voice* v = find(id);
    if (!v) return;
    settle(*v);
    // Only a paused voice goes on from its offset; playing one that is already playing restarts
    // it. Without a clip the voice ends up stopped, yet the call is still journalled.
    const bool resumed = v->state == VoiceState::paused;
    if (!resumed) v->offset = 0;
    v->state = v->clip ? VoiceState::playing : VoiceState::stopped;
    nlohmann::json extra = {{"gain", v->gain}, {"pitch", v->pitch}, {"loop", v->loop}, {"resumed", resumed}};
    if (v->spatial) {
        extra["position"] = {v->position.x, v->position.y, v->position.z};
        extra["listener"] = {listener_.x, listener_.y, listener_.z};
    }
    journal(*v, "play", std::move(extra));
}

void RecordingBackend::pause(VoiceId id) {
    Voice* v = find(id);
    if (!v) return;
    // A clip that ended before this call becomes stopped here, and so is not marked paused below.
    settle(*v);
    if (v->state == VoiceState::playing) v->state = VoiceState::paused;
    journal(*v, "pause", {{"time", v->offset}});
}

void RecordingBackend::stop(VoiceId id) {
    Voice* v = find(id);
    if (!v) return;
    v->state = VoiceState::stopped;
    v->offset = 0;
    v->since = Time::unscaledTime();
    journal(*v, "stop");
}

VoiceState RecordingBackend::state(VoiceId id) const {
    auto it = voices_.find(id);
    if (it == voices_.end()) return VoiceState::stopped;
    // This is where a finished clip is noticed: the query itself turns playing into stopped.
    settle(it->second);
    return it->second.state;
}

float RecordingBackend::playbackTime(VoiceId id) const {
    auto it = voices_.find(id);
    if (it == voices_.end()) return 0;
    settle(it->second);
    return static_cast<float>(it->second.offset);
}

void RecordingBackend::setPlaybackTime(VoiceId id, float seconds) {
    if (Voice* v = find(id)) {
        settle(*v);
        double len = v->clip ? v->clip->length() : 0.0;
        // Seeking to 7 in a 5 second clip gives 5, which the next settle of a playing voice ends
        // or wraps. Without a clip the result is 0.
        v->offset = std::clamp(static_cast<double>(seconds), 0.0, len);
        journal(*v, "seek", {{"time", v->offset}});
    }
}

void RecordingBackend::setListener(const glm::vec3& position, const glm::vec3&, const glm::vec3&) {
    listener_ = position;
}

void RecordingBackend::setMasterGain(float gain) {
    master_ = gain;
    Journal::record("audio", {{"op", "master"}, {"gain", gain}, {"real", Time::unscaledTime()}});
}

float RecordingBackend::gain(VoiceId id) const {
    const Voice* v = find(id);
    return v ? v->gain : 0.0f;
}

} // namespace iw

/*
 * Moves the time and weight of the clips in playing_ each frame, writes their blended pose, then
 * calls the events that were passed. play and crossFade look a clip up by name, bind its tracks
 * and events to objects and put an entry in playing_; update hands the frame's time to advance,
 * which does the rest. The clip list, bound_ and the indices in playing_ share one numbering, so
 * clips are replaced in place or appended here. bound_ may be shorter than the clip list until
 * bind grows it.
 */
#include "engine/anim/ClipPlayer.h"
#include "engine/core/FrameStats.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace iw {

static const auto reg = registerComponent<ClipPlayer>("ClipPlayer", [](TypeBuilder<ClipPlayer>& t) {
    t.field("clips", &ClipPlayer::clips)
        .field("defaultClip", &ClipPlayer::defaultClip)
        .field("playAutomatically", &ClipPlayer::playAutomatically)
        .field("unscaledTime", &ClipPlayer::unscaledTime)
        .op("Play", &ClipPlayer::Play)
        .op("PlayDefault", &ClipPlayer::PlayDefault)
        .op("CrossFade", &ClipPlayer::CrossFade)
        .op("Stop", &ClipPlayer::Stop);
});

namespace {
// Long stalls must not fire a looping clip's events thousands of times.
constexpr int kMaxEventPasses = 64;
} // namespace

// The first match wins when names repeat. The -1 for an unknown name matches no entry of playing_,
// so the result can go straight to findPlaying.
int ClipPlayer::findClip(const std::string& name) const {
    for (size_t i = 0; i < clips.clips.size(); ++i)
        if (clips.clips[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer goes into playing_ and is invalid once an entry is added or removed.
const ClipPlayer::Playing* ClipPlayer::findPlaying(int clip) const {
    for (const Playing& p : playing_)
        if (p.clip == clip) return &p;
    return nullptr;
}

const AnimationClip* ClipPlayer::clip(const std::string& name) const {
    int i = findClip(name);
    return i < 0 ? nullptr : &clips.clips[static_cast<size_t>(i)];
}

void ClipPlayer::addClip(AnimationClip c) {
    int i = findClip(c.name);
    if (i >= 0) {
        // Stopped first, while the name is still in `c`: a playing entry would otherwise run the
        // new clip with the old clip's bindings.
        stop(c.name);
        clips.clips[static_cast<size_t>(i)] = std::move(c);
        // Emptied rather than bound again; the next play or fade binds the new tracks. A clip
        // added since the last resize has no slot yet.
        if (static_cast<size_t>(i) < bound_.size()) bound_[static_cast<size_t>(i)] = {};
        return;
    }
    clips.clips.push_back(std::move(c));
}

void ClipPlayer::mergeClip(AnimationClip c) {
    int i = findClip(c.name);
    if (i < 0) {
        clips.clips.push_back(std::move(c));
        return;
    }
    AnimationClip& into = clips.clips[static_cast<size_t>(i)];
    for (ClipTrack& t : c.tracks) {
        auto same = std::find_if(into.tracks.begin(), into.tracks.end(),
                                 [&](const ClipTrack& o) { return o.path == t.path && o.property == t.property; });
        if (same != into.tracks.end()) *same = std::move(t);
        else into.tracks.push_back(std::move(t));
    }
    if (into.length <= 0) into.length = c.length;
    // A bound clip may be playing: bind the new tracks now rather than leave it half bound.
    if (static_cast<size_t>(i) < bound_.size() && bound_[static_cast<size_t>(i)].resolved) bind(i);
}

void ClipPlayer::removeTracksUnder(const std::string& path) {
    // The '/' test keeps siblings with a common prefix: "Arm" matches "Arm" and "Arm/Hand" but not
    // "Armour".
    auto under = [&](const ClipTrack& t) {
        return t.path == path || (t.path.size() > path.size() && t.path.compare(0, path.size(), path) == 0 && t.path[path.size()] == '/');
    };
    for (size_t i = 0; i < clips.clips.size(); ++i) {
        auto& tracks = clips.clips[i].tracks;
        const size_t before = tracks.size();
        tracks.erase(std::remove_if(tracks.begin(), tracks.end(), under), tracks.end());
        // Bindings are matched to tracks by position, so erasing one track shifts those after it
        // and the clip has to be bound again.
        if (tracks.size() != before && i < bound_.size() && bound_[i].resolved) bind(static_cast<int>(i));
    }
}

float ClipPlayer::clipLength(const std::string& name) const {
    const AnimationClip* c = clip(name);
    return c ? c->length : 0.0f;
}

float ClipPlayer::playDuration(const std::string& name) const {
    const AnimationClip* c = clip(name);
    if (!c) return 0.0f;
    // A 2 second clip at speed 0.5 takes 4 seconds. At speed 0 a pass would never end, so the
    // authored length is returned instead of dividing by zero.
    return c->speed > 0.0f ? c->length / c->speed : c->length;
}

void ClipPlayer::setSpeed(const std::string& name, float s) {
    int i = findClip(name);
    if (i < 0) {
        log::warn("{}: no clip '{}' to set the speed of", gameObject().path(), name);
        return;
    }
    // Negative speeds become 0, which holds the clip at its current time; clips do not run
    // backwards.
    clips.clips[static_cast<size_t>(i)].speed = std::max(0.0f, s);
}

float ClipPlayer::speed(const std::string& name) const {
    const AnimationClip* c = clip(name);
    return c ? c->speed : 0.0f;
}

float ClipPlayer::weight(const std::string& name) const {
    const Playing* p = findPlaying(findClip(name));
    return p ? p->weight : 0.0f;
}

float ClipPlayer::time(const std::string& name) const {
    int i = findClip(name);
    const Playing* p = findPlaying(i);
    return p ? localTime(clips.clips[static_cast<size_t>(i)], p->time) : 0.0f;
}

// The time is stored unwrapped, so a value past the length of a looping clip counts as later
// passes. Clearing `fresh` keeps events at time 0 from firing after a jump to 0.
void ClipPlayer::setTime(const std::string& name, float seconds) {
    int i = findClip(name);
    for (Playing& p : playing_)
        if (p.clip == i) {
            p.time = std::max(0.0f, seconds);
            p.fresh = false;
        }
}

bool ClipPlayer::isPlaying() const { return !playing_.empty(); }

bool ClipPlayer::isPlaying(const std::string& name) const { return findPlaying(findClip(name)) != nullptr; }

// Resolves a clip's paths into objects, one slot per track and per event in the clip's order. A
// path that finds nothing leaves its slot empty, and the pose or event code passes over it.
// `resolved` is set at the end, so missing objects are reported on the first bind and not on each
// later play.
void ClipPlayer::bind(int index) {
    if (bound_.size() < clips.clips.size()) bound_.resize(clips.clips.size());
    const AnimationClip& c = clips.clips[static_cast<size_t>(index)];
    Bound& b = bound_[static_cast<size_t>(index)];
    b.tracks.assign(c.tracks.size(), {});
    for (size_t i = 0; i < c.tracks.size(); ++i) {
        Transform* t = c.tracks[i].path.empty() ? &transform() : transform().find(c.tracks[i].path);
        if (t) b.tracks[i].reset(&t->gameObject());
        else if (!b.resolved) log::warn("{}: clip '{}' animates '{}', which is not below it", gameObject().path(), c.name, c.tracks[i].path);
    }
    b.events.assign(c.events.size(), {});
    for (size_t i = 0; i < c.events.size(); ++i) {
        const ClipEvent& e = c.events[i];
        GameObject* target = nullptr;
        // An empty target is this object, a leading '/' searches the whole scene, and other paths
        // are relative to this object.
        if (e.target.empty()) target = &gameObject();
        else if (e.target.front() == '/') target = gameObject().scene().find(e.target, true);
        else if (Transform* t = transform().find(e.target)) target = &t->gameObject();
        if (!target) {
            if (!b.resolved) log::error("{}: clip '{}' event {}.{} targets '{}', which does not exist", gameObject().path(), c.name, e.component, e.method, e.target);
            continue;
        }
        Binding::Call call;
        call.target.reset(target);
        call.targetPath = target->path();
        call.component = e.component;
        call.method = e.method;
        call.args = e.args;
        b.events[i].calls.push_back(std::move(call));
    }
    b.resolved = true;
}

bool ClipPlayer::play(const std::string& name) {
    int i = findClip(name);
    if (i < 0) {
        log::warn("{}: no clip '{}' to play", gameObject().path(), name);
        return false;
    }
    // Binding again on each start picks up objects that were created or replaced since the last
    // one.
    bind(i);
    playing_.clear();
    playing_.push_back({i, 0.0, 1.0f, 0.0f, true, false});
    return true;
}

bool ClipPlayer::crossFade(const std::string& name, float seconds) {
    int i = findClip(name);
    if (i < 0) {
        log::warn("{}: no clip '{}' to fade to", gameObject().path(), name);
        return false;
    }
    // Without a duration the switch is immediate, which also avoids dividing by zero below. A clip
    // that is already playing keeps its time and becomes the only entry.
    if (seconds <= 0.0f) {
        if (!findPlaying(i)) return play(name);
        std::erase_if(playing_, [i](const Playing& p) { return p.clip != i; });
        playing_.front().weight = 1.0f;
        playing_.front().fadeRate = 0.0f;
        return true;
    }
    bool found = false;
    for (Playing& p : playing_) {
        if (p.clip == i) {
            found = true;
            // From the weight it has now: at 0.25 with a 0.5 second fade the rate is 1.5 per
            // second, reaching 1 on time.
            p.fadeRate = (1.0f - p.weight) / seconds;
        } else {
            // The small minimum keeps the rate negative even at weight 0. With a rate of 0 the
            // entry would not count as fading out: it would stay in playing_ and fire events.
            p.fadeRate = -std::max(p.weight, 1e-3f) / seconds;
        }
    }
    if (!found) {
        bind(i);
        playing_.push_back({i, 0.0, 0.0f, 1.0f / seconds, true, false});
    }
    return true;
}

void ClipPlayer::stop() { playing_.clear(); }

void ClipPlayer::stop(const std::string& name) {
    int i = findClip(name);
    std::erase_if(playing_, [i](const Playing& p) { return p.clip == i; });
}

// Turns unwrapped time into a position in the clip. With a length of 2, time 5 loops to 1, while
// ping-pong at time 3 is on its way back, at 4 - 3 = 1. Other modes hold the end. A clip without
// length stays at 0, as fmod by zero gives NaN.
float ClipPlayer::localTime(const AnimationClip& c, double u) const {
    const double len = c.length;
    if (len <= 0.0) return 0.0f;
    switch (c.wrap) {
    case WrapMode::Loop: return static_cast<float>(std::fmod(u, len));
    case WrapMode::PingPong: {
        double m = std::fmod(u, 2.0 * len);
        return static_cast<float>(m <= len ? m : 2.0 * len - m);
    }
    default: return static_cast<float>(std::min(u, len));
    }
}

// Collects events in the span after `from` up to and including `to`. Since one frame's `to` is the
// next frame's `from`, an event on the border fires once.
void ClipPlayer::collectEvents(const Playing& p, double from, double to, std::vector<Fired>& out) const {
    const AnimationClip& c = clips.clips[static_cast<size_t>(p.clip)];
    const double len = c.length;
    auto series = [&](size_t event, double first, double period) {
        // The event recurs at first + k * period; kmin is the first k after `from`, kmax the last
        // one up to `to`. With first 0.25, period 1 and a span of 0.9 to 2.3, k runs from 1 to 2
        // and fires at 1.25 and 2.25.
        double kmin = std::max(0.0, std::floor((from - first) / period) + 1.0);
        double kmax = std::floor((to - first) / period);
        for (double k = kmin; k <= kmax && k < kmin + kMaxEventPasses; k += 1.0) out.push_back({first + k * period, p.clip, event});
    };
    for (size_t i = 0; i < c.events.size(); ++i) {
        const double e = c.events[i].time;
        if (len <= 0.0 || c.wrap == WrapMode::Once || c.wrap == WrapMode::Clamp) {
            if (from < e && e <= std::min(to, std::max(len, 0.0))) out.push_back({e, p.clip, i});
        } else if (c.wrap == WrapMode::Loop) {
            series(i, e, len);
        } else {
            series(i, e, 2.0 * len);
            // Ping-pong passes an inner mark twice per cycle: with length 2, a mark at 0.5 fires
            // at 0.5 and again at 3.5. The two ends are touched once, so they get no mirrored
            // series.
            if (e > 0.0 && e < len) series(i, 2.0 * len - e, 2.0 * len);
        }
    }
}

void ClipPlayer::advance(float dt) {
    std::vector<Fired> fired;
    for (Playing& p : playing_) {
        const AnimationClip& c = clips.clips[static_cast<size_t>(p.clip)];
        // Spans leave out their start, so a new clip begins just below zero to include events at
        // time 0.
        const double from = p.fresh ? -1e-9 : p.time;
        p.time += static_cast<double>(dt) * c.speed;
        p.weight = std::clamp(p.weight + p.fadeRate * dt, 0.0f, 1.0f);
        if (p.fadeRate > 0.0f && p.weight >= 1.0f) p.fadeRate = 0.0f;
        if (p.fadeRate >= 0.0f) collectEvents(p, from, p.time, fired);
        p.fresh = false;
        // Only marked here, so that applyPose still writes the clip's last pose before the entry
        // goes.
        if (c.wrap == WrapMode::Once && p.time >= c.length) p.ended = true;
    }
    applyPose();
    // Entries go before events are called, so a handler sees a finished clip as stopped and can
    // start it again without the new entry being erased.
    std::erase_if(playing_, [](const Playing& p) { return p.ended || (p.fadeRate < 0.0f && p.weight <= 0.0f); });

    std::stable_sort(fired.begin(), fired.end(), [this](const Fired& a, const Fired& b) {
        if (a.at != b.at) return a.at < b.at;
        // At a loop's wrap the end of the old pass comes before the start of the new one.
        return clips.clips[static_cast<size_t>(a.clip)].events[a.event].time >
               clips.clips[static_cast<size_t>(b.clip)].events[b.event].time;
    });
    for (const Fired& f : fired) {
        // An event may replace this player's clips; their bindings go with them.
        if (static_cast<size_t>(f.clip) >= bound_.size() || f.event >= bound_[static_cast<size_t>(f.clip)].events.size()) continue;
        // Copied because the handler may play or add clips, which rebuilds or moves the bindings
        // while the call is still running.
        Binding call = bound_[static_cast<size_t>(f.clip)].events[f.event];
        call.invoke();
    }
}

namespace {
// Running weighted sum for one property of one object. The quaternion starts at all zeros, not
// identity, so the sum holds nothing but the clips' rotations; flagWeight starts below any weight
// so the first flag is taken.
struct Accum {
    GameObject* object;
    TrackProperty property;
    glm::vec3 vec{0.0f};
    glm::quat quat{0, 0, 0, 0};
    float weight = 0;
    bool flag = false;
    float flagWeight = -1;
};

void setFlag(GameObject& o, bool on) {
    if (o.activeSelf() != on) o.setActive(on);
}
} // namespace

void ClipPlayer::applyPose() {
    if (playing_.empty()) return;
    // One clip at full weight: write the keys straight through.
    if (playing_.size() == 1 && playing_.front().weight >= 1.0f) {
        const Playing& p = playing_.front();
        const AnimationClip& c = clips.clips[static_cast<size_t>(p.clip)];
        const Bound& b = bound_[static_cast<size_t>(p.clip)];
        const float t = localTime(c, p.time);
        for (size_t i = 0; i < c.tracks.size(); ++i) {
            GameObject* o = b.tracks[i].get();
            if (!o) continue;
            const ClipTrack& tr = c.tracks[i];
            switch (tr.property) {
            case TrackProperty::Position: o->transform().setLocalPosition(tr.sampleVec(t)); break;
            case TrackProperty::Scale: o->transform().setLocalScale(tr.sampleVec(t)); break;
            case TrackProperty::Rotation: o->transform().setLocalRotation(tr.sampleQuat(t)); break;
            case TrackProperty::Active: setFlag(*o, tr.sampleFlag(t)); break;
            }
        }
        return;
    }

    std::vector<Accum> acc;
    for (const Playing& p : playing_) {
        // Skipping these keeps each sum's weight above zero, which the division below relies on.
        if (p.weight <= 0.0f) continue;
        const AnimationClip& c = clips.clips[static_cast<size_t>(p.clip)];
        const Bound& b = bound_[static_cast<size_t>(p.clip)];
        const float t = localTime(c, p.time);
        for (size_t i = 0; i < c.tracks.size(); ++i) {
            GameObject* o = b.tracks[i].get();
            if (!o) continue;
            const ClipTrack& tr = c.tracks[i];
            auto it = std::find_if(acc.begin(), acc.end(), [&](const Accum& a) { return a.object == o && a.property == tr.property; });
            if (it == acc.end()) it = acc.insert(acc.end(), Accum{o, tr.property});
            switch (tr.property) {
            case TrackProperty::Position:
            case TrackProperty::Scale: it->vec += tr.sampleVec(t) * p.weight; break;
            case TrackProperty::Rotation: {
                glm::quat q = tr.sampleQuat(t);
                // q and -q are the same rotation, but adding opposite signs would cancel out, so
                // each one is flipped to the side of the sum so far.
                if (it->weight > 0.0f && glm::dot(q, it->quat) < 0.0f) q = -q;
                it->quat = glm::quat(it->quat.w + q.w * p.weight, it->quat.x + q.x * p.weight, it->quat.y + q.y * p.weight,
                                     it->quat.z + q.z * p.weight);
                break;
            }
            case TrackProperty::Active:
                // Flags cannot be mixed: the clip with the largest weight decides, and on a tie
                // the earlier entry does.
                if (p.weight > it->flagWeight) {
                    it->flag = tr.sampleFlag(t);
                    it->flagWeight = p.weight;
                }
                break;
            }
            it->weight += p.weight;
        }
    }
    // Weights below one blend with the pose the object already has.
    for (const Accum& a : acc) {
        Transform& tr = a.object->transform();
        // Two clips at 0.25 each sum to 0.5: their average is taken, then the object moves halfway
        // to it from its present pose. From a sum of 1 on, the average replaces the pose.
        const float k = std::min(a.weight, 1.0f);
        switch (a.property) {
        case TrackProperty::Position: tr.setLocalPosition(glm::mix(tr.localPosition(), a.vec / a.weight, k)); break;
        case TrackProperty::Scale: tr.setLocalScale(glm::mix(tr.localScale(), a.vec / a.weight, k)); break;
        case TrackProperty::Rotation: tr.setLocalRotation(glm::slerp(tr.localRotation(), glm::normalize(a.quat), k)); break;
        case TrackProperty::Active: setFlag(*a.object, a.flag); break;
        }
    }
}

void ClipPlayer::sample() { applyPose(); }

void ClipPlayer::awake() { bound_.resize(clips.clips.size()); }

void ClipPlayer::start() {
    // A clip that code started before this point is left playing.
    if (playAutomatically && !defaultClip.empty() && playing_.empty()) play(defaultClip);
}

void ClipPlayer::update() {
    // While paused, times, fades and events all stand still and the pose is not written, so other
    // code may move the objects.
    if (paused_ || playing_.empty()) return;
    ScopedFrameCost cost(FrameCost::Animation);
    advance(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

} // namespace iw

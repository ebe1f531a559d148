/*
 * Plays tweens by turning elapsed time into a loop number and a fraction of that loop, easing the
 * fraction and passing it to the subclass's apply. A stand-alone tween is driven by advance, which
 * ends it through finish. A sequence instead maps its own progress to a time on its timeline and
 * puts each child there with gotoLocal. The start value is read once, on the first gotoLocal, so
 * chained tweens start from where earlier ones left the value. User callbacks run in between and
 * may kill the tween, so dead_ is tested again along the way.
 */
#include "engine/tween/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace iw {

bool TweenHandle::active() const {
    auto t = t_.lock();
    return t && t->isActive();
}

Tween* TweenHandle::get() const {
    // The pointer returned does not keep the tween alive, so use it at once and keep the handle
    // instead.
    auto t = t_.lock();
    return t && t->isActive() ? t.get() : nullptr;
}

void TweenHandle::kill(bool complete) const {
    // The locked pointer holds the tween for the whole call, even if a callback makes the system
    // drop it.
    if (auto t = t_.lock()) t->kill(complete);
}

Tween::Tween(double duration) : duration_(std::max(0.0, duration)) {}

Tween& Tween::setEase(Ease e) { ease_ = e; return *this; }
Tween& Tween::setDelay(float seconds) { delay_ = std::max(0.0f, seconds); return *this; }
Tween& Tween::setLoops(int count, LoopType type) {
    // Any negative count means forever, and 0 becomes 1.
    loops_ = count < 0 ? kForever : std::max(1, count);
    loopType_ = type;
    return *this;
}
Tween& Tween::setRealTime(bool on) { realTime_ = on; return *this; }
Tween& Tween::setTarget(const Object* target) {
    // Remembered apart from the reference, so that targetLost can tell a vanished object from a
    // tween that never had one.
    hasTarget_ = target != nullptr;
    target_.reset(const_cast<Object*>(target));
    return *this;
}
Tween& Tween::onStart(std::function<void()> fn) { onStart_ = std::move(fn); return *this; }
Tween& Tween::onUpdate(std::function<void()> fn) { onUpdate_ = std::move(fn); return *this; }
Tween& Tween::onStepComplete(std::function<void()> fn) { onStepComplete_ = std::move(fn); return *this; }
Tween& Tween::onComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return *this; }
Tween& Tween::onKill(std::function<void()> fn) { onKill_ = std::move(fn); return *this; }

bool Tween::involves(const Object* target) const { return target && hasTarget_ && target_.get() == target; }

// Completing works during the delay too: gotoLocal first reads the start value and fires onStart.
// Once the target is gone the setter must not run, so the call ends as a plain kill.
void Tween::kill(bool complete) {
    if (dead_) return;
    if (complete && !targetLost()) {
        gotoLocal(fullDuration());
        finish();
        return;
    }
    dead_ = true;
    fire(onKill_);
}

void Tween::ensureBegun() {
    if (begun_) return;
    // Set first, so that a callback leading back here does not read the start value twice.
    begun_ = true;
    begin();
    fire(onStart_);
}

void Tween::rewind() { apply(evaluateEase(ease_, 0.0f)); }

void Tween::applyAt(int loop, double frac) {
    // Odd yoyo loops run mirrored: loop 1 at 0.25 applies 0.75. Easing comes after the mirroring,
    // so the way back retraces the same curve.
    if (loopType_ == LoopType::Yoyo && (loop & 1)) frac = 1.0 - frac;
    apply(evaluateEase(ease_, static_cast<float>(frac)));
}

void Tween::gotoLocal(double t) {
    ensureBegun();
    const double d = duration();
    const double full = loops_ == kForever ? std::numeric_limits<double>::infinity() : fullDuration();
    t = std::clamp(t, 0.0, full);
    int loop;
    double frac;
    // The end belongs to the last loop at fraction 1, not to a further loop at 0. With 3 loops of
    // 2 s, t = 5 gives loop 2 at 0.5 and t = 6 gives loop 2 at 1. A zero duration also lands here
    // and so never divides.
    if (d <= 0.0 || t >= full) {
        loop = loops_ == kForever ? loopIndex_ : loops_ - 1;
        frac = 1.0;
    } else {
        loop = static_cast<int>(std::floor(t / d));
        frac = (t - loop * d) / d;
    }
    if (loop < loopIndex_) loopIndex_ = loop; // played backwards inside a yoyo sequence
    // One long step may cross several loops. Each loop passed is applied at its end and reported,
    // so going from loop 0 to loop 2 fires onStepComplete twice; the last loop's call is left to
    // finish.
    while (loopIndex_ < loop) {
        applyAt(loopIndex_, 1.0);
        ++loopIndex_;
        fire(onStepComplete_);
        if (dead_) return;
        // For a sequence this also resets the timeline position, so that the next loop counts as
        // playing forwards.
        if (loopType_ == LoopType::Restart) rewind();
    }
    applyAt(loop, frac);
}

void Tween::advance(double dt) {
    if (dead_ || !playing_) return;
    // Includes the delay, and a paused tween does not count it down. With a delay of 0.5 and 0.6
    // elapsed, the tween is put at 0.1, so no time is lost.
    elapsed_ += dt;
    if (elapsed_ < delay_) return;
    const double t = elapsed_ - delay_;
    gotoLocal(t);
    if (dead_) return;
    fire(onUpdate_);
    if (!dead_ && loops_ != kForever && t >= fullDuration()) finish();
}

void Tween::finish() {
    completed_ = true;
    // Set before the callbacks, so a kill from inside them does nothing and onKill stays silent.
    dead_ = true;
    loopIndex_ = loops_;
    fire(onStepComplete_);
    fire(onComplete_);
}

Sequence::Sequence() : Tween(0) { setEase(Ease::Linear); }

bool Sequence::adopt(Tween& t) {
    if (&t == this || t.inSequence_ || t.begun_ || t.dead_) {
        log::warn("tween sequence: a tween that already plays, or belongs to a sequence, cannot be added");
        return false;
    }
    if (begun_) {
        log::warn("tween sequence: children must be added before the sequence plays");
        return false;
    }
    if (t.loops_ == kForever) log::warn("tween sequence: a child looping forever plays one loop");
    // From here on the system skips this tween and then drops it; the sequence holds it and drives
    // it.
    t.inSequence_ = true;
    return true;
}

void Sequence::place(double at, std::shared_ptr<Tween> t) {
    lastStart_ = at;
    // The child's length is read once, here, and its delay just before, so set its duration, loops
    // and delay before adding it.
    length_ = std::max(length_, at + t->fullDuration());
    children_.push_back({at, std::move(t), -1});
}

Sequence& Sequence::append(Tween& t) {
    // With a length of 2, a child of 1 s delayed by 0.5 starts at 2.5 and makes the length 3.5.
    if (adopt(t)) place(length_ + t.delay_, t.shared_from_this());
    return *this;
}

Sequence& Sequence::join(Tween& t) {
    if (adopt(t)) place(lastStart_ + t.delay_, t.shared_from_this());
    return *this;
}

Sequence& Sequence::insert(float at, Tween& t) {
    if (adopt(t)) place(std::max(0.0f, at) + t.delay_, t.shared_from_this());
    return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
    if (!begun_) length_ += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::prependInterval(float seconds) {
    if (begun_) return *this;
    seconds = std::max(0.0f, seconds);
    for (Child& c : children_) c.start += seconds;
    lastStart_ += seconds;
    length_ += seconds;
    return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> fn) {
    return insertCallback(static_cast<float>(length_), std::move(fn));
}

Sequence& Sequence::insertCallback(float at, std::function<void()> fn) {
    if (begun_) return *this;
    // A child of zero length whose onComplete is the callback; visit fires it when the timeline
    // reaches its start.
    auto cb = std::make_shared<CallbackTween>(0.0);
    cb->onComplete(std::move(fn));
    cb->inSequence_ = true;
    double keepLast = lastStart_;
    place(std::max(0.0f, at), std::move(cb));
    lastStart_ = keepLast; // a callback is not something to join
    return *this;
}

bool Sequence::involves(const Object* target) const {
    if (Tween::involves(target)) return true;
    for (const Child& c : children_)
        if (c.tween->involves(target)) return true;
    return false;
}

void Sequence::begin() {
    // Stable, so children with equal starts keep the order in which they were added.
    std::stable_sort(children_.begin(), children_.end(), [](const Child& a, const Child& b) { return a.start < b.start; });
}

void Sequence::rewind() {
    // Last child first: when two children animate the same value, the earlier one's start value is
    // written last and stays.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (it->last >= 0 && !it->tween->dead_) it->tween->gotoLocal(0);
        it->last = -1;
    }
    position_ = 0;
}

void Sequence::visit(Child& c, double p, bool forward) {
    Tween& t = *c.tween;
    if (t.dead_) return;
    if (t.targetLost()) {
        t.dead_ = true;
        return;
    }
    if (p < c.start) {
        if (c.last >= 0) t.gotoLocal(0);
        c.last = -1;
        return;
    }
    const double full = t.fullDuration();
    const double local = std::min(p - c.start, full);
    // A child past its end keeps local equal to full, so it is not applied again over a later
    // child that animates the same value.
    if (local == c.last) return;
    // The sequence does not call the child's finish, so the child stays alive for further loops
    // and its onComplete fires here, only when playing forwards. For a callback full is 0 and last
    // is -1, so local 0 counts as reaching the end.
    const bool reachesEnd = forward && local >= full && c.last < full;
    t.gotoLocal(local);
    c.last = local;
    if (reachesEnd && !t.dead_) t.fire(t.onComplete_);
}

void Sequence::apply(float e) {
    // An ease that overshoots is cut off at both ends of the timeline.
    const double p = std::clamp(static_cast<double>(e) * length_, 0.0, length_);
    const bool forward = p >= position_;
    position_ = p;
    // Index loops: a child's callback may not add children, but it may kill this sequence.
    if (forward) {
        for (size_t i = 0; i < children_.size() && !dead_; ++i) visit(children_[i], p, true);
    } else {
        for (size_t i = children_.size(); i-- > 0 && !dead_;) visit(children_[i], p, false);
    }
}

// An overshooting e extrapolates the turn; normalizing keeps the result a pure rotation.
void RotationTween::apply(float e) { set_(glm::normalize(glm::slerp(from_, to_, e))); }

namespace {

glm::vec2 randomDirection(glm::vec2) {
    float a = Random::range(0.0f, 6.2831853f);
    return {std::cos(a), std::sin(a)};
}

glm::vec3 randomDirection(glm::vec3) {
    // A uniform height and a uniform angle spread the directions evenly over the sphere.
    float z = Random::range(-1.0f, 1.0f);
    float a = Random::range(0.0f, 6.2831853f);
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

// The reverse of the last direction, turned by up to `degrees`, so the shake swings back and
// forth instead of wandering.
glm::vec2 deviate(glm::vec2 reverse, float degrees) {
    float a = glm::radians(Random::range(-degrees, degrees));
    float c = std::cos(a), s = std::sin(a);
    return {reverse.x * c - reverse.y * s, reverse.x * s + reverse.y * c};
}

glm::vec3 deviate(glm::vec3 reverse, float degrees) {
    glm::vec3 axis = glm::cross(reverse, randomDirection(glm::vec3()));
    // The random direction was almost parallel to the input, so there is no usable axis to
    // normalize.
    if (glm::dot(axis, axis) < 1e-8f) return reverse;
    float a = glm::radians(Random::range(-degrees, degrees));
    return glm::angleAxis(a, glm::normalize(axis)) * reverse;
}

} // namespace

template <class V>
void ShakeTween<V>::begin() {
    origin_ = get_();
    // At least two segments, so that one point is displaced. A vibrato of 10 over 0.5 s gives 5
    // segments, and with fadeOut points 1 to 4 have strengths 0.8, 0.6, 0.4 and 0.2.
    const int n = std::max(2, static_cast<int>(std::lround(settings_.vibrato * duration())));
    points_.assign(static_cast<size_t>(n) + 1, V(0.0f));
    V dir = randomDirection(V());
    for (int k = 1; k < n; ++k) {
        if (k > 1) dir = deviate(-dir, settings_.randomness);
        const float fade = settings_.fadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(n) : 1.0f;
        points_[static_cast<size_t>(k)] = dir * strength_ * fade;
    }
}

template <class V>
void ShakeTween<V>::apply(float e) {
    e = std::clamp(e, 0.0f, 1.0f);
    const int n = static_cast<int>(points_.size()) - 1;
    if (n < 1) return;
    const float s = e * static_cast<float>(n);
    // Capped so that point i + 1 exists at e = 1. With 5 segments, e = 0.5 gives s = 2.5, halfway
    // between points 2 and 3.
    const int k = std::min(static_cast<int>(s), n - 1);
    const float f = s - static_cast<float>(k);
    const size_t i = static_cast<size_t>(k);
    V v = origin_ + points_[i] + (points_[i + 1] - points_[i]) * f;
    if (settings_.snapping) v = glm::round(v);
    // Comes after the snapping, so the shake ends on the exact origin and not a rounded one.
    if (e >= 1.0f) v = origin_;
    set_(v);
}

// The member bodies are in this source file, so another vector type needs its own line here.
template class ShakeTween<glm::vec2>;
template class ShakeTween<glm::vec3>;

} // namespace iw

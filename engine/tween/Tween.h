#pragma once
#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"

#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

namespace iw {

class Tween;
class TweenSystem;

// A weak handle on a running tween: reads as inactive once the tween completed or was killed.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<Tween> t) : t_(std::move(t)) {}
    bool active() const;
    Tween* get() const;
    void kill(bool complete = false) const;

private:
    std::weak_ptr<Tween> t_;
};

// Animates something from its value at the moment the tween starts (after the delay) to an end
// value. Configure it in the frame that creates it; it advances from that frame's tween pass on.
// A tween with a target object stops silently, without callbacks, once that object is gone.
class Tween : public std::enable_shared_from_this<Tween> {
public:
    static constexpr int kForever = -1;

    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Tween& setEase(Ease e);
    Tween& setDelay(float seconds);
    // count: how many times the tween plays (kForever for no end); 1 plays it once.
    Tween& setLoops(int count, LoopType type = LoopType::Restart);
    // Real time ignores the time scale, so a tween on a pause dialog keeps running.
    Tween& setRealTime(bool on = true);
    Tween& setTarget(const Object* target);
    Tween& onStart(std::function<void()> fn);
    Tween& onUpdate(std::function<void()> fn);
    Tween& onStepComplete(std::function<void()> fn); // after every loop
    Tween& onComplete(std::function<void()> fn);
    Tween& onKill(std::function<void()> fn);         // killed before completing (not on target loss)

    // Ends the tween; with complete, it first jumps to its end and calls onComplete.
    void kill(bool complete = false);
    void complete() { kill(true); }
    void pause() { playing_ = false; }
    void play() { playing_ = true; }

    bool isActive() const { return !dead_; }
    bool isPlaying() const { return !dead_ && playing_; }
    bool isComplete() const { return completed_; }
    bool realTime() const { return realTime_; }
    Ease ease() const { return ease_; }
    float delay() const { return delay_; }
    int loops() const { return loops_; }
    LoopType loopType() const { return loopType_; }
    int completedLoops() const { return loopIndex_; }
    double elapsed() const { return elapsed_; }
    // Length of one loop, and of all loops without the delay (infinite loops count once).
    virtual double duration() const { return duration_; }
    double fullDuration() const { return duration() * (loops_ == kForever ? 1 : loops_); }
    const Object* target() const { return target_.get(); }
    // True when this tween, or any tween inside it, animates `target`.
    virtual bool involves(const Object* target) const;
    TweenHandle handle() { return TweenHandle(weak_from_this()); }

protected:
    explicit Tween(double duration);
    // Reads the start value; called once, when the tween first plays.
    virtual void begin() {}
    // Sets the animated value at eased progress e (0 start, 1 end; may overshoot).
    virtual void apply(float e) = 0;
    // Back to the start values at the wrap of a restarting loop.
    virtual void rewind();
    bool targetLost() const { return hasTarget_ && !target_.get(); }

private:
    friend class Sequence;
    friend class TweenSystem;
    friend class TweenHandle;

    void advance(double dt);
    // Puts the tween at `t` seconds after its delay, clamped to [0, fullDuration].
    void gotoLocal(double t);
    void ensureBegun();
    void applyAt(int loop, double frac);
    void finish();
    void fire(const std::function<void()>& fn) { if (fn) fn(); }

    double duration_;
    double elapsed_ = 0;
    float delay_ = 0;
    int loops_ = 1;
    int loopIndex_ = 0;
    Ease ease_ = kDefaultEase;
    LoopType loopType_ = LoopType::Restart;
    bool realTime_ = false;
    bool playing_ = true;
    bool begun_ = false;
    bool dead_ = false;
    bool completed_ = false;
    bool inSequence_ = false;
    bool hasTarget_ = false;
    Ref<Object> target_;
    std::function<void()> onStart_, onUpdate_, onStepComplete_, onComplete_, onKill_;
};

// Tweens played on one timeline: appended ones one after another, joined ones together with
// the previous, intervals as gaps, callbacks at points in time. Children keep their own eases,
// loops and delays (a child's delay shifts it on the timeline); the sequence's own ease is
// Linear unless set. Add children before the sequence first plays.
class Sequence : public Tween {
public:
    Sequence& append(Tween& t);
    Sequence& join(Tween& t);   // starts with the most recently appended or inserted tween
    Sequence& insert(float at, Tween& t);
    Sequence& appendInterval(float seconds);
    Sequence& prependInterval(float seconds);
    Sequence& appendCallback(std::function<void()> fn);
    Sequence& insertCallback(float at, std::function<void()> fn);

    double duration() const override { return length_; }
    bool involves(const Object* target) const override;
    size_t childCount() const { return children_.size(); }

protected:
    void begin() override;
    void apply(float e) override;
    void rewind() override;

private:
    friend class TweenSystem;
    Sequence();
    bool adopt(Tween& t);
    void place(double at, std::shared_ptr<Tween> t);

    struct Child {
        double start = 0;
        std::shared_ptr<Tween> tween;
        double last = -1; // local time last applied; -1 while not reached in this pass
    };
    void visit(Child& c, double p, bool forward);
    std::vector<Child> children_;
    double length_ = 0;
    double lastStart_ = 0;
    double position_ = 0;
};

// A tween of any value through a getter and a setter: the bridge for UI positions, colours
// and opacities, and for anything else with a value that mixes linearly.
template <class T>
class ValueTween : public Tween {
public:
    ValueTween(std::function<T()> get, std::function<void(const T&)> set, T end, double duration)
        : Tween(duration), get_(std::move(get)), set_(std::move(set)), to_(end) {}
    // Starts from this value instead of the current one.
    ValueTween& from(T start) { from_ = start; fromGiven_ = true; return *this; }
    const T& startValue() const { return from_; }
    const T& endValue() const { return to_; }

protected:
    void begin() override { if (!fromGiven_) from_ = get_(); }
    void apply(float e) override { set_(mixValue(from_, to_, e)); }

private:
    static T mixValue(const T& a, const T& b, float e) {
        if constexpr (std::is_same_v<T, Color>)
            return Color(a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e);
        else
            return a + (b - a) * e;
    }
    std::function<T()> get_;
    std::function<void(const T&)> set_;
    T from_{};
    T to_;
    bool fromGiven_ = false;
};

// Turns from the current rotation to a target the shortest way.
class RotationTween : public Tween {
public:
    RotationTween(std::function<glm::quat()> get, std::function<void(const glm::quat&)> set, glm::quat end, double duration)
        : Tween(duration), get_(std::move(get)), set_(std::move(set)), to_(end) {}

protected:
    void begin() override { from_ = get_(); }
    void apply(float e) override;

private:
    std::function<glm::quat()> get_;
    std::function<void(const glm::quat&)> set_;
    glm::quat from_{1, 0, 0, 0};
    glm::quat to_;
};

struct ShakeSettings {
    float vibrato = 10;     // shake points per second
    float randomness = 90;  // degrees each direction may stray from the reverse of the last one
    bool snapping = false;  // round to whole units (pixels)
    bool fadeOut = true;    // strength falls to zero over the duration
};

// Shakes a position around where it was when the shake started, and ends exactly there.
template <class V>
class ShakeTween : public Tween {
public:
    ShakeTween(std::function<V()> get, std::function<void(const V&)> set, V strength, double duration, ShakeSettings s)
        : Tween(duration), get_(std::move(get)), set_(std::move(set)), strength_(strength), settings_(s) {
        setEase(Ease::Linear);
    }
    const V& origin() const { return origin_; }

protected:
    void begin() override;
    void apply(float e) override;

private:
    std::function<V()> get_;
    std::function<void(const V&)> set_;
    V strength_;
    ShakeSettings settings_;
    V origin_{};
    std::vector<V> points_; // offsets; first and last are zero
};

// What a tween does at its end and nothing else: delayed calls and sequence callbacks.
class CallbackTween : public Tween {
public:
    explicit CallbackTween(double duration) : Tween(duration) {}

protected:
    void apply(float) override {}
};

extern template class ShakeTween<glm::vec2>;
extern template class ShakeTween<glm::vec3>;

} // namespace iw

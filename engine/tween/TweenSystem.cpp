/*
 * Holds the running tweens in one list and moves them on once per frame. The factory methods build
 * a tween, bind it to a target and append it; the caller configures it through the returned
 * reference before the next pass. Ended tweens are marked dead at first and are erased, along with
 * those a sequence has adopted, at the end of a pass. Callbacks may start or kill tweens while the
 * list is being walked, which shapes the loops below.
 */
#include "engine/tween/TweenSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <stdexcept>

namespace iw {
namespace {
TweenSystem* g_current = nullptr;
}

TweenSystem::TweenSystem(Engine& engine) : engine_(engine) {
    engine_.addSystem(this);
    // The system created last becomes the current one.
    g_current = this;
}

TweenSystem::~TweenSystem() {
    engine_.removeSystem(this);
    // Leaves a newer system in place if one has taken over.
    if (g_current == this) g_current = nullptr;
}

TweenSystem& TweenSystem::current() {
    if (!g_current) throw std::logic_error("no TweenSystem: create one beside the engine");
    return *g_current;
}

bool TweenSystem::exists() { return g_current != nullptr; }

void TweenSystem::lateFrame() { advance(Time::deltaTime(), Time::unscaledDeltaTime()); }

void TweenSystem::advance(double gameDelta, double realDelta) {
    // Tweens started by callbacks in this pass wait for the next frame.
    const size_t n = tweens_.size();
    // By index, because a callback that starts a tween may make the vector reallocate.
    for (size_t i = 0; i < n; ++i) {
        Tween* t = tweens_[i].get();
        // A child sits in this list too until the pass ends, but its sequence drives it; advancing
        // it here would play it twice.
        if (t->dead_ || t->inSequence_) continue;
        // Tested before advancing, because the setters may hold raw pointers into the lost object.
        if (t->targetLost()) {
            t->dead_ = true;
            continue;
        }
        try {
            t->advance(t->realTime_ ? realDelta : gameDelta);
        } catch (const std::exception& e) {
            // A setter or callback that throws stops its own tween only; the rest of the pass goes
            // on.
            log::error("tween stopped: {}", e.what());
            t->dead_ = true;
        }
    }
    // Dropping an adopted child here does not destroy it, since its sequence shares ownership.
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return t->dead_ || t->inSequence_; });
}

ValueTween<float>& TweenSystem::fade(std::function<Color()> get, std::function<void(const Color&)> set, float endAlpha,
                                     float duration, const Object* target) {
    auto getAlpha = [get] { return get().a; };
    auto setAlpha = [get, set](const float& a) {
        // The colour is read afresh at each step, so changes made elsewhere to red, green and blue
        // survive the fade.
        Color c = get();
        c.a = a;
        set(c);
    };
    return to<float>(getAlpha, setAlpha, endAlpha, duration, target);
}

ValueTween<glm::vec3>& TweenSystem::move(Transform& t, const glm::vec3& end, float duration) {
    // The lambdas keep a raw pointer. The game object set as target is what stops the tween once
    // the transform is gone, so replacing it with setTarget gives up that guard.
    Transform* tr = &t;
    return to<glm::vec3>([tr] { return tr->position(); }, [tr](const glm::vec3& v) { tr->setPosition(v); }, end, duration,
                         &t.gameObject());
}

ValueTween<glm::vec3>& TweenSystem::moveLocal(Transform& t, const glm::vec3& end, float duration) {
    Transform* tr = &t;
    return to<glm::vec3>([tr] { return tr->localPosition(); }, [tr](const glm::vec3& v) { tr->setLocalPosition(v); }, end,
                         duration, &t.gameObject());
}

ValueTween<glm::vec3>& TweenSystem::scale(Transform& t, const glm::vec3& end, float duration) {
    Transform* tr = &t;
    return to<glm::vec3>([tr] { return tr->localScale(); }, [tr](const glm::vec3& v) { tr->setLocalScale(v); }, end,
                         duration, &t.gameObject());
}

RotationTween& TweenSystem::rotate(Transform& t, const glm::vec3& endEulerDegrees, float duration) {
    Transform* tr = &t;
    // The end is a single orientation, not an amount of turning: from rest, 270 degrees about one
    // axis turns 90 degrees the other way.
    auto r = std::make_shared<RotationTween>([tr] { return tr->rotation(); },
                                             [tr](const glm::quat& q) { tr->setRotation(q); },
                                             Transform::quatFromEuler(endEulerDegrees), duration);
    r->setTarget(&t.gameObject());
    return add(std::move(r));
}

RotationTween& TweenSystem::rotateLocal(Transform& t, const glm::vec3& endEulerDegrees, float duration) {
    Transform* tr = &t;
    auto r = std::make_shared<RotationTween>([tr] { return tr->localRotation(); },
                                             [tr](const glm::quat& q) { tr->setLocalRotation(q); },
                                             Transform::quatFromEuler(endEulerDegrees), duration);
    r->setTarget(&t.gameObject());
    return add(std::move(r));
}

ShakeTween<glm::vec3>& TweenSystem::shakePosition(Transform& t, float duration, float strength, ShakeSettings s) {
    Transform* tr = &t;
    // The one strength is used on all three axes.
    return shake<glm::vec3>([tr] { return tr->position(); }, [tr](const glm::vec3& v) { tr->setPosition(v); }, duration,
                            glm::vec3(strength), s, &t.gameObject());
}

ShakeTween<glm::vec3>& TweenSystem::shakeLocalPosition(Transform& t, float duration, float strength, ShakeSettings s) {
    Transform* tr = &t;
    return shake<glm::vec3>([tr] { return tr->localPosition(); }, [tr](const glm::vec3& v) { tr->setLocalPosition(v); },
                            duration, glm::vec3(strength), s, &t.gameObject());
}

// Uses new because the constructor is private and make_shared cannot reach it. An empty sequence
// has zero length and completes in its first pass, so fill it before then.
Sequence& TweenSystem::sequence() { return add(std::shared_ptr<Sequence>(new Sequence())); }

Tween& TweenSystem::delayedCall(float seconds, std::function<void()> fn) {
    // With no duration, it completes in the first pass in which the delay has run out. Since fn is
    // the onComplete, killing with complete runs it early and a plain kill drops it.
    auto t = std::make_shared<CallbackTween>(0.0);
    t->setDelay(seconds);
    t->onComplete(std::move(fn));
    return add(std::move(t));
}

int TweenSystem::kill(const Object* target, bool complete) {
    if (!target) return 0;
    int n = 0;
    // Copy: completing a tween may start or kill others.
    auto list = tweens_;
    for (auto& t : list)
        if (!t->dead_ && !t->inSequence_ && t->involves(target)) {
            t->kill(complete);
            ++n;
        }
    return n;
}

void TweenSystem::killAll(bool complete) {
    auto list = tweens_;
    for (auto& t : list)
        if (!t->inSequence_) t->kill(complete);
    // After completing, the list is kept, because onComplete callbacks may have started new
    // tweens; the dead ones go in the next pass. A plain kill empties it, including anything
    // started by onKill.
    if (!complete) tweens_.clear();
}

bool TweenSystem::isTweening(const Object* target) const {
    for (auto& t : tweens_)
        if (!t->dead_ && !t->inSequence_ && t->involves(target)) return true;
    return false;
}

size_t TweenSystem::activeCount() const {
    size_t n = 0;
    // Dead tweens can stay listed until the next pass, so the size of the list would be too high.
    // A sequence counts as one.
    for (auto& t : tweens_)
        if (!t->dead_ && !t->inSequence_) ++n;
    return n;
}

} // namespace iw

#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

#include <memory>
#include <vector>

namespace iw {

// Advances every tween once per frame, after lateUpdate: game-time tweens by the scaled frame
// time, real-time tweens by the unscaled one. One system serves the process; the app (or a
// test) creates it beside the engine. Loading another scene kills every tween, because their
// setters point into the old scene.
class TweenSystem : public EngineSystem {
public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The system in use; throws when none was created.
    static TweenSystem& current();
    static bool exists();

    void lateFrame() override;
    FrameCost frameCost() const override { return FrameCost::Animation; }
    void sceneWillUnload(Scene&) override { killAll(); }
    void advance(double gameDelta, double realDelta);

    // Generic tweens through a getter and setter (UI positions, colours, opacities).
    template <class T>
    ValueTween<T>& to(std::function<T()> get, std::function<void(const T&)> set, T end, float duration,
                      const Object* target = nullptr) {
        auto t = std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration);
        t->setTarget(target);
        return add(std::move(t));
    }
    // Opacity alone: keeps the colour, tweens its alpha.
    ValueTween<float>& fade(std::function<Color()> get, std::function<void(const Color&)> set, float endAlpha,
                            float duration, const Object* target = nullptr);
    template <class V>
    ShakeTween<V>& shake(std::function<V()> get, std::function<void(const V&)> set, float duration, V strength,
                         ShakeSettings s = {}, const Object* target = nullptr) {
        auto t = std::make_shared<ShakeTween<V>>(std::move(get), std::move(set), strength, duration, s);
        t->setTarget(target);
        return add(std::move(t));
    }

    // Transform helpers; the transform's object is the target.
    ValueTween<glm::vec3>& move(Transform& t, const glm::vec3& end, float duration);
    ValueTween<glm::vec3>& moveLocal(Transform& t, const glm::vec3& end, float duration);
    ValueTween<glm::vec3>& scale(Transform& t, const glm::vec3& end, float duration);
    ValueTween<glm::vec3>& scale(Transform& t, float end, float duration) { return scale(t, glm::vec3(end), duration); }
    RotationTween& rotate(Transform& t, const glm::vec3& endEulerDegrees, float duration);
    RotationTween& rotateLocal(Transform& t, const glm::vec3& endEulerDegrees, float duration);
    ShakeTween<glm::vec3>& shakePosition(Transform& t, float duration, float strength, ShakeSettings s = {});
    ShakeTween<glm::vec3>& shakeLocalPosition(Transform& t, float duration, float strength, ShakeSettings s = {});

    Sequence& sequence();
    // Calls fn after `seconds`; a tween, so it obeys pause, kill and the time base.
    Tween& delayedCall(float seconds, std::function<void()> fn);

    // Ends every tween animating `target` (sequences holding one too); returns how many.
    int kill(const Object* target, bool complete = false);
    void killAll(bool complete = false);
    bool isTweening(const Object* target) const;
    size_t activeCount() const;

private:
    template <class T>
    T& add(std::shared_ptr<T> t) {
        T& ref = *t;
        tweens_.push_back(std::move(t));
        return ref;
    }

    Engine& engine_;
    std::vector<std::shared_ptr<Tween>> tweens_;
};

// Shorthands on the current system: `tween::moveLocal(transform(), end, 1).setEase(Ease::InOutSine);`
namespace tween {
template <class T>
ValueTween<T>& to(std::function<T()> get, std::function<void(const T&)> set, T end, float duration,
                  const Object* target = nullptr) {
    return TweenSystem::current().to<T>(std::move(get), std::move(set), end, duration, target);
}
inline ValueTween<float>& fade(std::function<Color()> get, std::function<void(const Color&)> set, float endAlpha,
                               float duration, const Object* target = nullptr) {
    return TweenSystem::current().fade(std::move(get), std::move(set), endAlpha, duration, target);
}
inline ValueTween<glm::vec3>& move(Transform& t, const glm::vec3& end, float d) { return TweenSystem::current().move(t, end, d); }
inline ValueTween<glm::vec3>& moveLocal(Transform& t, const glm::vec3& end, float d) { return TweenSystem::current().moveLocal(t, end, d); }
inline ValueTween<glm::vec3>& scale(Transform& t, const glm::vec3& end, float d) { return TweenSystem::current().scale(t, end, d); }
inline ValueTween<glm::vec3>& scale(Transform& t, float end, float d) { return TweenSystem::current().scale(t, end, d); }
inline RotationTween& rotate(Transform& t, const glm::vec3& euler, float d) { return TweenSystem::current().rotate(t, euler, d); }
inline RotationTween& rotateLocal(Transform& t, const glm::vec3& euler, float d) { return TweenSystem::current().rotateLocal(t, euler, d); }
inline Sequence& sequence() { return TweenSystem::current().sequence(); }
inline Tween& delayedCall(float s, std::function<void()> fn) { return TweenSystem::current().delayedCall(s, std::move(fn)); }
inline int kill(const Object* target, bool complete = false) { return TweenSystem::current().kill(target, complete); }
} // namespace tween

} // namespace iw

#pragma once
#include "engine/core/FieldTraits.h"
#include "engine/core/Ref.h"

namespace iw {
class GameObject;
}

namespace iw::game {

// One leg of a camera fly-through: from one pose to another over tweenDuration seconds.
struct TransitionTween {
    Ref<GameObject> startingTransform;
    Ref<GameObject> endingTransform;
    float tweenDuration = 3.0f;
};

} // namespace iw::game

namespace iw {
// Written in the scene as {"startingTransform": "/Path", "endingTransform": "/Path", "tweenDuration": 3}.
template <>
struct FieldTraits<game::TransitionTween> {
    static constexpr const char* name = "transition leg";
    static void read(game::TransitionTween& v, const json& j, FieldContext* ctx);
    static json write(const game::TransitionTween& v);
    static void remap(game::TransitionTween& v, const Remap& m);
};
} // namespace iw

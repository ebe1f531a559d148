/*
 * Converts a camera leg to and from scene JSON and remaps its object references. read and write
 * use the same three key names, so a renamed key must change in both.
 */
#include "game/cutscenes/TransitionTween.h"

#include "engine/core/GameObject.h"

namespace iw {

void FieldTraits<game::TransitionTween>::read(game::TransitionTween& v, const json& j, FieldContext* ctx) {
    if (!j.is_object()) throw FieldError("expected a transition leg object, got " + jsonKind(j));
    // Visits just the keys present, so an absent one leaves the value already in v, such as the
    // default 3 s. An unknown key throws, but fields read before it stay written.
    for (auto& [key, value] : j.items()) {
        if (key == "startingTransform")
            FieldTraits<Ref<GameObject>>::read(v.startingTransform, value, ctx);
        else if (key == "endingTransform")
            FieldTraits<Ref<GameObject>>::read(v.endingTransform, value, ctx);
        else if (key == "tweenDuration")
            FieldTraits<float>::read(v.tweenDuration, value, ctx);
        else
            throw FieldError("unknown transition leg field '" + key + "'");
    }
}

json FieldTraits<game::TransitionTween>::write(const game::TransitionTween& v) {
    return {{"startingTransform", FieldTraits<Ref<GameObject>>::write(v.startingTransform)},
            {"endingTransform", FieldTraits<Ref<GameObject>>::write(v.endingTransform)},
            {"tweenDuration", v.tweenDuration}};
}

// The duration is a plain number, so the two references are all there is to remap.
void FieldTraits<game::TransitionTween>::remap(game::TransitionTween& v, const Remap& m) {
    FieldTraits<Ref<GameObject>>::remap(v.startingTransform, m);
    FieldTraits<Ref<GameObject>>::remap(v.endingTransform, m);
}

} // namespace iw

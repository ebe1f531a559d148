#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace iw::kits {

// The kit knows no game: its sound cues go by name to the object that plays them, the scene's
// "SoundManager" unless a designer points a component at another one.
inline void sendCue(Ref<GameObject>& receiver, const char* cue) {
    if (!receiver) receiver = GameObject::find("SoundManager");
    if (GameObject* o = receiver.get()) o->sendMessage(cue);
}

// A cue heard where it happens.
inline void sendCue(Ref<GameObject>& receiver, const char* cue, const glm::vec3& at) {
    if (!receiver) receiver = GameObject::find("SoundManager");
    if (GameObject* o = receiver.get()) o->sendMessage(cue, nlohmann::json::array({at.x, at.y, at.z}));
}

// True when `o` or one of its parents carries `tag` (colliders often sit on a child).
inline bool taggedInParents(const GameObject* o, std::string_view tag) {
    for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        if (t->gameObject().compareTag(tag)) return true;
    return false;
}

} // namespace iw::kits

#include "engine/audio/AudioFollow.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace iw {

static const auto reg = registerComponent<AudioFollow>("AudioFollow", [](TypeBuilder<AudioFollow>& t) {
    t.field("target", &AudioFollow::target).field("whileActive", &AudioFollow::whileActive);
});

void AudioFollow::lateUpdate() {
    if (!looked_) {
        looked_ = true;
        found_ = Ref<GameObject>(gameObject().scene().find(target, true)); // vehicles wait inactive
    }
    GameObject* t = found_.get();
    if (!t) return;
    // Moving to where it already is would still mark the transform (and its watchers) changed.
    const glm::vec3 at = t->transform().position();
    if (transform().position() != at) transform().setPosition(at);
    if (!whileActive) return;
    // The source is looked up again only when the scene's objects or components changed.
    const uint64_t version = gameObject().scene().hierarchyVersion();
    if (version != sourceVersion_) {
        source_ = getComponent<AudioSource>();
        sourceVersion_ = version;
    }
    AudioSource* s = source_.get();
    if (!s) return;
    const bool on = t->activeInHierarchy();
    if (on && !s->isPlaying()) s->play();
    else if (!on && s->isPlaying()) s->stop();
}

} // namespace iw

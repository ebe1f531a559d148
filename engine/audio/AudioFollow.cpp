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
    transform().setPosition(t->transform().position());
    if (!whileActive) return;
    AudioSource* s = getComponent<AudioSource>();
    if (!s) return;
    const bool on = t->activeInHierarchy();
    if (on && !s->isPlaying()) s->play();
    else if (!on && s->isPlaying()) s->stop();
}

} // namespace iw

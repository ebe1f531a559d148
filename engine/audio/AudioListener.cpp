/*
 * Registers a component whose enable and disable hooks keep the current audio system's listener
 * list up to date, and places the mixer's listener at once instead of waiting for the end of the
 * frame.
 */
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/TypeRegistry.h"

namespace iw {

static const auto reg = registerComponent<AudioListener>("AudioListener");

void AudioListener::onEnable() {
    AudioSystem& sys = AudioSystem::current();
    sys.listenerEnabled(this);
    const Transform& t = transform();
    sys.backend().setListener(t.position(), t.forward(), t.up());
}

void AudioListener::onDisable() { AudioSystem::current().listenerDisabled(this); }

} // namespace iw

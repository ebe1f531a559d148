/*
 * Ties a click listener to the component's enabled time, counting clicks and playing a sound.
 */
#include "app/demo/DemoButtonSound.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Control.h"

namespace iw::demo {

static const auto reg = registerComponent<DemoButtonSound>("DemoButtonSound", [](TypeBuilder<DemoButtonSound>& t) {
    t.field("button", &DemoButtonSound::button).field("sound", &DemoButtonSound::sound).field("clicks", &DemoButtonSound::clicks);
});

void DemoButtonSound::onEnable() {
    if (Control* b = button.get())
        b->onClick.addListener(this, [this](const json&) {
            // Clicks count even when no sound is set.
            ++clicks;
            if (AudioSource* s = sound.get()) s->play();
        });
}

void DemoButtonSound::onDisable() {
    // The listener was added under this same key and captures it, so it must not outlive the
    // component.
    if (Control* b = button.get()) b->onClick.removeListener(this);
}

} // namespace iw::demo

#pragma once
#include "engine/core/Component.h"

namespace iw {
class AudioSource;
class Control;
} // namespace iw

namespace iw::demo {

// Listens to a button from code (no scene binding needed) and plays a sound on every click.
class DemoButtonSound : public Component {
public:
    Ref<Control> button;
    Ref<AudioSource> sound;
    int clicks = 0;

    void onEnable() override;
    void onDisable() override;
};

} // namespace iw::demo

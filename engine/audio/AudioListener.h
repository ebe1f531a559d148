#pragma once
#include "engine/core/Component.h"

namespace iw {

// The ears of the scene, usually on the camera. Spatial sources are heard from the most
// recently enabled listener.
class AudioListener : public Component {
protected:
    void onEnable() override;
    void onDisable() override;
};

} // namespace iw

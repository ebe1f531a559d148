#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"

#include <vector>

namespace iw {
class MeshRenderer;
}

namespace iw::kits {

// A body lit up for a moment where it is hit: every renderer below its object takes `color`
// as added light, fading out over `duration` seconds of real time (so it still shows through
// a hit-stop). Flash() starts it again at full; bind it to a damage hook.
class HitFlash : public Component {
public:
    Color color{1.0f, 0.45f, 0.3f, 1.0f};
    float strength = 0.85f;
    float duration = 0.14f;

    void Flash();
    // How lit it is now, 0..1.
    float level() const { return duration > 0.0f ? left_ / duration : 0.0f; }

protected:
    void update() override;
    void onDisable() override;

private:
    struct Part {
        Ref<MeshRenderer> renderer;
        Color base;
    };
    void gather();
    void apply(float level);

    std::vector<Part> parts_;
    float left_ = 0.0f;
};

} // namespace iw::kits

#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"

#include <algorithm>
#include <vector>

namespace iw {
class MeshRenderer;
}

namespace iw::kits {

// What a destroyed machine leaves: Char() turns the paint of every renderer below it to soot
// over `charTime` seconds, puts its glow out, and wakes `smoke` (kept inactive until then), so
// the wreck reads as burnt out and not as a machine lying down. The smoke is kept upright.
class Wreck : public Component {
public:
    float soot = 0.25f;   // share of the colour left
    float charTime = 0.6f;
    Ref<GameObject> smoke;

    void Char();
    bool charred() const { return started_; }
    float progress() const { return charTime > 0.0f ? std::min(elapsed_ / charTime, 1.0f) : 1.0f; }

protected:
    void update() override;

private:
    struct Part {
        Ref<MeshRenderer> renderer;
        Color color, emission;
    };
    void apply(float k);

    std::vector<Part> parts_;
    bool started_ = false;
    float elapsed_ = 0.0f;
};

} // namespace iw::kits

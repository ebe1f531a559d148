#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// A timed shot that switches itself off after `delay`.
// The timeline runs on game time from the first activation, once per scene load; the objects
// it switches carry the animation.
class CutScene3 : public Component {
public:
    float delay = 0.0f;

    void start() override;

private:
    Routine particlesActive();
};

} // namespace iw::game

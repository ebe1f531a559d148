#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// Opening shot: the cutscene switches itself off after `delay`.
// The timeline runs on game time from the first activation, once per scene load; the objects
// it switches carry the animation.
class CutScene1 : public Component {
public:
    float delay = 0.0f;

    void start() override;

private:
    Routine particlesActive();
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// The placeholder car gives way to the animated robot.
// The timeline runs on game time from the first activation, once per scene load; the objects
// it switches carry the animation.
class cutscene6Script : public Component {
public:
    Ref<GameObject> car_dummy;
    Ref<GameObject> robo_animated;

    void start() override;

private:
    Routine CutsceneActive();
};

} // namespace iw::game

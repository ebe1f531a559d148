#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// A placeholder car becomes the animated car, which then becomes its flying form.
// The timeline runs on game time from the first activation, once per scene load; the objects
// it switches carry the animation.
class CutScene5Script : public Component {
public:
    Ref<GameObject> car_dummy;
    Ref<GameObject> car_animated;
    Ref<GameObject> car_flying;

    void start() override;

private:
    Routine CutsceneActive();
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// The jet gives way to the transforming robot; the cutscene object stays on.
// The timeline runs on game time from the first activation, once per scene load; the objects
// it switches carry the animation.
class CutSceneHandler : public Component {
public:
    Ref<GameObject> jet;
    Ref<GameObject> robotransform;

    void start() override;

private:
    Routine cutScene();
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// Opening shot, then the enemy spawner and the play camera come on and the bike goes away.
// The timeline runs on game time from the first activation, once per scene load; the objects
// it switches carry the animation.
class CutScene2 : public Component {
public:
    Ref<GameObject> enemyspawner;
    Ref<GameObject> cam;
    Ref<GameObject> bike;
    float delay = 0.0f;

    void start() override;

private:
    Routine particlesActive();
};

} // namespace iw::game

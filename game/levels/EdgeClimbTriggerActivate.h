#pragma once
#include "engine/core/Component.h"

namespace iw {
class BoxCollider;
}

namespace iw::game {

// Anything entering this trigger switches on a further one, for good.
class EdgeClimbTriggerActivate : public Component {
public:
    Ref<BoxCollider> triggerToActivate;

    void onTriggerEnter(Collider& other) override;
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw {
class Rigidbody;
}

namespace iw::game {

// Pushes a body along this object's forward direction, a little every frame.
class RandomForceScript : public Component {
public:
    static constexpr float kForce = 100.0f;
    Ref<Rigidbody> rb;

    void update() override;
};

} // namespace iw::game

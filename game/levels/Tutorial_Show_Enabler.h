#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// Freezes a car and starts a button's animation when the player's car drives into this
// trigger; gone once the tutorial is marked done.
class Tutorial_Show_Enabler : public Component {
public:
    Ref<GameObject> transformButton;
    Ref<GameObject> car;

    void start() override;
    void onTriggerEnter(Collider& other) override;
};

} // namespace iw::game

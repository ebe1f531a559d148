#pragma once
#include "engine/core/Component.h"

namespace iw::demo {

// Turns its object a step at a time on a routine, and counts the steps.
class DemoBeacon : public Component {
public:
    float degreesPerStep = 45.0f;
    float interval = 0.5f;
    int steps = 0;

    void start() override;

private:
    Routine turn();
};

} // namespace iw::demo

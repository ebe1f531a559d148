#pragma once
#include "engine/core/Component.h"

#include <cstdint>
#include <vector>

namespace iw::game {

// The flight-start group holds one body per kind of flight level (the jet, the pigeon, ...):
// when the group wakes, only the bodies listed for the current level are switched on.
// `bodies[i]` is shown in level `levels[i]`; a body may be listed for several levels.
class FlightStartBodies : public Component {
public:
    std::vector<Ref<GameObject>> bodies;
    std::vector<int32_t> levels;

protected:
    void awake() override;
};

} // namespace iw::game

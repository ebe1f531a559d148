#pragma once
#include "engine/core/Component.h"

#include <vector>

namespace iw::game {

// Sends its object once through a list of waypoints each time it is enabled: to each waypoint's
// position, then to its rotation, with pauses that grow with the waypoint's number.
class PathTweener : public Component {
public:
    float tweenDuration = 1.0f;
    std::vector<Ref<GameObject>> pathTransforms;

    void onEnable() override;
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw::kits {

// Removes its object `after` seconds of game time from when it wakes: blasts and sparks that
// have played out do not pile up over a long fight.
class SelfDestruct : public Component {
public:
    float after = 3.0f;

protected:
    void awake() override;
};

} // namespace iw::kits

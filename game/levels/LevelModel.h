#pragma once
#include "engine/core/Component.h"

#include <cstdint>
#include <string>

namespace iw::game {

// A placed scene object whose position and rotation mark a spot (start, pick-up, spawn, camera).
// Held as a weak handle: a point missing from the scene reads as empty.
using ScenePoint = Ref<GameObject>;

// One level's record, on child number n of the level handler's object for level n. Everything
// the level alone needs is placed under this object and wakes when the handler activates it.
// At most one of the three type flags is normally set; with none, the level's own mission
// components drive it.
class LevelModel : public Component {
public:
    bool isShootingLevel = false;
    bool isRescueLevel = false;
    bool isPigeonLevel = false; // read by the pigeon missions, not by the handler
    std::string objectiveText;
    ScenePoint startPosition;
    ScenePoint pickingPosition;
    int32_t criminalCount = 0;
    bool isDualLevel = false;
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// Marks where the enemy planes fight; with FixedFloor they keep to its height band.
class BattleCenter : public Component {
public:
    bool FixedFloor = true;
};

} // namespace iw::game

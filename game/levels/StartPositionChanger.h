#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// Puts its object on the first point of the current level's record when it starts.
class StartPositionChanger : public Component {
public:
    Ref<GameObject> levels; // one child per level number, in level order

    void start() override;
};

} // namespace iw::game

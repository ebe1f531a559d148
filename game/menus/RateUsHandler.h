#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// The rate prompt over the main menu.
class RateUsHandler : public Component {
public:
    void RateUsClicked();
    void NotNowClicked();
    void DislikeClicked();
};

} // namespace iw::game

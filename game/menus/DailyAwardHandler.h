#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// On the daily-award dialog: the claim button and the sounds its animation calls.
class DailyAwardHandler : public Component {
public:
    void ClaimAwardClicked();
    void playStampSound();
    void playScrollSound();
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw::game {

class TutorialHandler;

// A point the tutorial sends the robot to; it tells the tutorial the first time the robot
// enters its trigger.
class TutorialWalkPoint : public Component {
public:
    bool once = false;
    Ref<TutorialHandler> tutorialHandler;
    bool isLevelComplete = false; // the final point

    void onTriggerEnter(Collider& other) override;
};

} // namespace iw::game

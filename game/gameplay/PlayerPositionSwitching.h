#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace iw::game {

// Swaps the robot and the jet in place, each with its camera, behind a transformation effect
// that is left to end by itself.
class PlayerPositionSwitching : public Component {
public:
    Ref<GameObject> robot;
    Ref<GameObject> jet;
    Ref<GameObject> jetcam;
    Ref<GameObject> robotcam;
    Ref<GameObject> robotToJet;
    Ref<GameObject> jetToRobot;

    void ConvertyToJet();
    void ConvertyToRobot();

private:
    Routine bringOut(Ref<GameObject> body, Ref<GameObject> camera);
};

} // namespace iw::game

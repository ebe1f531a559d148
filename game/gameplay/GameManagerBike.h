#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <vector>

namespace iw {
class ClipPlayer;
}
namespace iw::kits {
class BikeFollowCamera;
}

namespace iw::game {

// A robot that turns into a bike and back with buttons of its own, for scenes that do not go
// through the gameplay manager's conversions. The transformation body plays "RobotToBike" or
// "BikeToRobot" where the robot stands; the bike then takes over with its controls and camera,
// or the robot comes back where the bike stopped. The robot sleeps while the bike rides.
class GameManagerBike : public Component {
public:
    std::vector<Ref<GameObject>> vehicle; // entry 0: the bike
    std::vector<Ref<GameObject>> GpButtons;
    Ref<GameObject> Robot;    // child 0: the robot's body
    Ref<GameObject> RobotCam; // the object at child path 1/0/0 goes with the robot's body
    Ref<ClipPlayer> Anim;     // found on TransformerRobo at start
    Ref<GameObject> TransformerRobo;
    Ref<GameObject> BikeButton;
    Ref<GameObject> RobotButton;
    Ref<GameObject> PauseButton;
    Ref<GameObject> TimeBar;
    Ref<GameObject> BikeCanvas;
    Ref<GameObject> bikeCameraObject;
    Ref<kits::BikeFollowCamera> bikeCam;
    Ref<GameObject> RobotPos; // where the last conversion started
    Ref<GameObject> BikePos;
    Ref<GameObject> HintText;
    Ref<GameObject> stunts;

    void RobotToBikeFun();
    void BikeToRobotFun();
    void ButtonActive();
    void ButtonDeactive();
    void StuntsHide();

protected:
    void start() override;

private:
    GameObject* bike() const;
    GameObject* robotBody() const;
    GameObject* robotCamPart() const;
    Routine robotToBike();
    Routine bikeToRobot();
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <vector>

namespace iw {
class ClipPlayer;
}
namespace iw::kits {
class BikeFollowCamera;
class MiniMap;
} // namespace iw::kits

namespace iw::game {

class GpUiManager;

// A robot that turns into a bike and back with buttons of its own, for scenes that do not go
// through the gameplay manager's conversions. The transformation body plays "RobotToBike" or
// "BikeToRobot" where the robot stands; the bike then takes over with its controls and camera,
// or the robot comes back where the bike stopped. The robot sleeps while the bike rides.
//
// One body at a time: a conversion starts only from the body it leaves (a key bound to both
// buttons runs one), the robot button waits while the bike is in the air, the take-off
// buttons come with every arrival on the bike, the minimap follows the body on screen, and the
// level's own buttons step aside while the HUD is paused (objective, pause and end dialogs).
class GameManagerBike : public Component {
public:
    enum class Mode { OnFoot, ToBike, Riding, ToRobot };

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
    // Optional: the canvas holding BikeButton and RobotButton, the HUD whose pause hides it, and
    // the minimap that follows the body.
    Ref<GameObject> ButtonCanvas;
    Ref<GpUiManager> hud;
    Ref<kits::MiniMap> miniMap;

    void RobotToBikeFun();
    void BikeToRobotFun();
    void ButtonActive();
    void ButtonDeactive();
    void StuntsHide();

    Mode mode() const { return mode_; }
    bool onFoot() const { return mode_ == Mode::OnFoot; }

protected:
    void start() override;
    void update() override;

private:
    GameObject* bike() const;
    GameObject* robotBody() const;
    GameObject* robotCamPart() const;
    void followWithMinimap(GameObject* body);
    Routine robotToBike();
    Routine bikeToRobot();

    Mode mode_ = Mode::OnFoot;
    bool robotButtonDue_ = false; // the robot button's delay after an arrival has passed
};

} // namespace iw::game

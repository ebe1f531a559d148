#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"

#include <memory>
#include <string>

namespace iw {
class Texture;
}

namespace iw::game {

// One robot model of the robot-selection turntable in its own colours. The robot prefab draws
// with the shared body and trim materials that the gameplay robot uses too, so each model gets
// private copies: recolouring the showroom never touches the robot of a level. Its caption (the
// robot's name on the screen) shows exactly while the model does.
class RobotDisplay : public Component {
public:
    std::string bodyMaterial = "RobotBody";
    std::string trimMaterial = "RobotTrim";
    Color bodyColor = Color::white();
    Color trimColor = Color::white();
    std::shared_ptr<Texture> texture; // none: keep the shared material's
    Ref<GameObject> caption;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
};

} // namespace iw::game

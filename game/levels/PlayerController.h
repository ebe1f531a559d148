#pragma once
#include "engine/core/Component.h"

#include <vector>

namespace iw {
class Animator;
class Rigidbody;
namespace kits {
class FlightModel;
class FlightView;
class WeaponController;
} // namespace kits
} // namespace iw

namespace iw::game {

// The player's jet: turns the flight joystick ("PlaneHorizontal"/"PlaneVertical") into the
// flight model's inputs every frame and relays the fire buttons to the weapon controller.
// With the stick held up or down the jet flies; with no vertical input it hovers (its body
// turns kinematic) and the listed controls are hidden.
class PlayerController : public Component {
public:
    Ref<GameObject> robo;
    std::vector<Ref<GameObject>> controls;
    bool Active = true;
    bool shouldShoot = false;
    bool shouldShootBullet = false;
    bool shouldShootMissile = false;
    float horizontalAxisVal = 0.0f;
    float verticalAxisVal = 0.0f;

    // Bound to the flight HUD's fire buttons (pressed: true, released: false).
    void RocketButton(bool should);
    void BulletButton(bool should);
    void SwitchCamera();

protected:
    void start() override;
    void update() override;

private:
    Ref<kits::FlightModel> flight_;
    Ref<kits::WeaponController> weapons_;
    Ref<kits::FlightView> view_;
    Ref<Animator> animator_;
};

} // namespace iw::game

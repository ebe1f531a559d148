#pragma once
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <glm/glm.hpp>

namespace iw {
class GameObject;
}
namespace iw::kits {
class FlyingBikeController;
}

namespace iw::game {

class GamePlayManager;

// The gameplay manager's vehicle modes: which body is live is the mode. Each change hides the
// old body, lets a transformation body play its clip for timeToTransform seconds, then brings
// out the new one with its camera, control set and minimap target. Also the level's starting
// controls, the flying bike's boost and altitude, and a person taken aboard.
class GamePlayVehicles {
public:
    explicit GamePlayVehicles(GamePlayManager& manager) : m_(manager) {}

    void startLevelControls();
    void ConvertToGroundBike();
    void ConverToRobot();
    void FlyingBikeActive();
    void GroundCarActive();
    void BoostActive();
    void BoostDeActive();
    void upClicked(bool down);
    void downClicked(bool down);
    void smooth_camera_move();
    void carryOnVehicle();

    // The vehicle whose body is live, if any (the transformation bodies do not count).
    GameObject* vehicleOnScreen() const;
    bool robotOnScreen() const;
    void setFlightSpeed(float speed);

private:
    Routine conversionButtonsSetUp();
    kits::FlyingBikeController* flightController() const;
    void setMinimapTarget(const Ref<GameObject>& body);
    Routine robotToGroundBike();
    Routine groundBikeToRobot();
    Routine groundBikeToFlyingBike();
    Routine flyingBikeToGroundBike();
    Routine lower(Ref<GameObject> body, glm::vec3 to, float seconds);
    Routine rise();
    Routine descend();

    GamePlayManager& m_;
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

#include <string>

namespace iw::kits {

class FlightModel;
class WeaponController;

// Steering of an enemy aircraft through the FlightModel and WeaponController on its object. It
// circles the battle centre (the object given, else the active object named "BattleCenter") at
// `orbitRadius`; a target (the active object tagged `targetTag`) within `engageRange` is
// chased, and shot at with bullets while it is within `fireAngle` of the nose and `fireRange`.
// When the centre's BattleCenter component says FixedFloor (true when there is none), the
// plane never sinks more than `floorBand` below the centre's height.
class EnemyPlane : public Component {
public:
    Ref<GameObject> battleCenter;
    std::string targetTag = "Player";
    float orbitRadius = 160.0f;
    float engageRange = 350.0f;
    float fireRange = 220.0f;
    float fireAngle = 8.0f;
    float floorBand = 15.0f;
    float steerGain = 2.5f;

    // Where it is heading now (world space, unit length); for tests and the state dump.
    glm::vec3 heading() const { return heading_; }
    bool fixedFloor() const;
    // While set, every enemy plane keeps to its orbit and neither chases nor shoots (the player
    // is not playing yet: the objective dialog, a pause).
    static void setAllHoldOff(bool hold) { holdOff_ = hold; }
    static bool allHoldOff() { return holdOff_; }

protected:
    void awake() override;
    void update() override;

private:
    GameObject* center() const;
    GameObject* findTarget() const;

    Ref<FlightModel> model_;
    Ref<WeaponController> weapons_;
    glm::vec3 heading_{0, 0, 1};
    static inline bool holdOff_ = false;
};

} // namespace iw::kits

#pragma once
#include "engine/core/Component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace iw::kits {

class FlightModel;
class WeaponController;

// Steering of an enemy aircraft through the FlightModel and WeaponController on its object. It
// circles the battle centre (the object given, else the active object named "BattleCenter") at
// `orbitRadius` until a target (the active object tagged `targetTag`) comes within
// `engageRange`. Then it makes passes like a fighter, one plane at a time on a target while the
// others keep circling: an attack run, firing a short burst (`burstLength` rounds) while the
// target is within `fireAngle` of the nose and `fireRange`; a break-off, turning away and
// climbing, at `breakOffRange` or as soon as it would come within `minSeparation` in the next
// `lookAhead` seconds; then it extends to `extendRange` (at most `maxExtendTime`) and turns in
// for the next run. Whatever it is doing, it steers clear of the target and of other enemy
// planes by `minSeparation`. When the centre's BattleCenter component says FixedFloor (true
// when there is none), the plane never sinks more than `floorBand` below the centre's height;
// it never climbs more than `ceilingBand` above it.
class EnemyPlane : public Component {
public:
    enum Phase : int32_t { Patrol = 0, Attack = 1, BreakOff = 2 };

    Ref<GameObject> battleCenter;
    std::string targetTag = "Player";
    float orbitRadius = 160.0f;
    float engageRange = 350.0f;
    float fireRange = 220.0f;
    float fireAngle = 8.0f;
    int32_t burstLength = 2;
    float minSeparation = 30.0f;
    float breakOffRange = 80.0f;
    float lookAhead = 2.0f;
    float extendRange = 260.0f;
    float maxExtendTime = 9.0f;
    float floorBand = 15.0f;
    float ceilingBand = 60.0f;
    float steerGain = 2.5f;

    // State, for tests and the state dump.
    int32_t phase = Patrol;
    int32_t passes = 0; // attack runs begun

    // Where it is heading now (world space, unit length).
    glm::vec3 heading() const { return heading_; }
    bool fixedFloor() const;
    // While set, every enemy plane keeps to its orbit and neither chases nor shoots (the player
    // is not playing yet: the objective dialog, a pause).
    static void setAllHoldOff(bool hold) { holdOff_ = hold; }
    static bool allHoldOff() { return holdOff_; }

    ~EnemyPlane() override;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    GameObject* center() const;
    GameObject* findTarget() const;
    glm::vec3 velocity() const;
    glm::vec3 orbitHeading(const glm::vec3& middle) const;
    // The way out of the closest pass inside minSeparation foreseen within lookAhead, or zero.
    glm::vec3 avoidance() const;
    void steer(FlightModel& model, const glm::vec3& want);
    bool runFree(const GameObject* target) const;
    void beginRun();
    void startBreakOff(const glm::vec3& toTarget);

    Ref<FlightModel> model_;
    Ref<WeaponController> weapons_;
    Ref<GameObject> target_;
    glm::vec3 heading_{0, 0, 1};
    glm::vec3 breakDir_{0, 0, 1};
    double phaseSince_ = 0.0;
    int32_t shotsThisRun_ = 0;

    static inline bool holdOff_ = false;
    static inline std::vector<EnemyPlane*> flying_;
};

} // namespace iw::kits

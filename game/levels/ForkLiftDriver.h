#pragma once
#include "engine/core/Component.h"

#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

namespace iw::game {

// Drives the fork-lift from the movement axes: throttle forward and back, steering that turns
// it the more the faster it goes, as a rear-steered truck would. The driver (the robot) climbs
// in when the level starts, and the HUD's own controls stay out of the way meanwhile.
class ForkLiftDriver : public Component {
public:
    std::string steerAxis = "Horizontal";
    std::string throttleAxis = "Vertical";
    float maxSpeed = 5.0f;       // metres per second forward
    float reverseSpeed = 3.0f;   // metres per second backward
    float acceleration = 4.0f;   // metres per second, per second
    float turnRate = 70.0f;      // degrees per second at full lock and full speed
    Ref<GameObject> driver;
    std::vector<Ref<GameObject>> hiddenWhileDriving;
    // The forks: a load lifted off the ground on them (a rigidbody tagged carryTag) moves with
    // the truck, so backing up does not slide the forks out from under it.
    Ref<GameObject> forks;
    std::string carryTag = "Crate";
    // A pallet standing on the ground guides the tines in, as its chamfered mouth would: once
    // their tips reach it roughly lined up, it slides sideways and turns square to them, a little
    // for each metre the truck drives in. Sizes are in the forks' frame.
    float tineLength = 1.2f;    // from the forks' origin to the tips
    float palletDepth = 1.2f;   // along the openings
    float underDeck = 0.06f;    // how far the forks may be above a pallet's base to pass under its deck
    float mouthWidth = 0.3f;    // sideways miss the mouth still takes in
    float mouthAngle = 12.0f;   // degrees off square the mouth still takes in
    float guideRate = 1.5f;     // sideways metres per metre driven in
    float guideTurn = 40.0f;    // degrees per metre driven in

    float speed() const { return speed_; }

    void start() override;
    void update() override;

private:
    static constexpr float kWheelTurn = 2.0f; // metres of road per turn of its 0.32 m wheels
    void showSpeed();
    // Whether the body's box, at that pose, would stand in something solid (walls, fences, the
    // truck; not loose crates, which it pushes).
    bool blockedAt(const glm::vec3& position, const glm::quat& rotation) const;
    void guidePallets(const glm::vec3& position, const glm::quat& rotation, float advance);
    void carryLoads(const glm::vec3& from, const glm::quat& fromRotation, const glm::vec3& to, const glm::quat& toRotation);

    float speed_ = 0;
    // Where each lifted load sits on the tines, kept from the moment it came up: the tines'
    // friction in the physics steps would otherwise drag it along them as the truck drives.
    struct Carried {
        const GameObject* load;
        glm::vec3 local;
        glm::quat rotation;
        float rest;  // its height over the forks while it rests on them
        bool held;   // false once something else (the truck's bed) holds it up
    };
    std::vector<Carried> carried_;
};

} // namespace iw::game

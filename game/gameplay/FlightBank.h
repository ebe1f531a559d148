#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace iw::kits {
class HeroCtrl;
}

namespace iw::game {

// Rolls the flying robot's model into its turns and eases it level again: the bank a flight
// clip cannot know, taken from how fast the robot's heading turns. On foot it stays level.
class FlightBank : public Component {
public:
    Ref<kits::HeroCtrl> hero; // on this object when not set
    Ref<GameObject> model;    // what rolls (its own rotation is kept and rolled)
    float degreesPerTurn = 0.3f; // degrees of bank per degree a second of turn
    float maxBank = 32.0f;
    float response = 5.0f;       // per second: how quickly the bank follows the turn
    float pivotHeight = 2.5f;    // metres above the model's origin it rolls about (its middle)

    float bank() const { return bank_; } // degrees, positive rolls the right side up

protected:
    void start() override;
    void update() override;

private:
    float heading() const;
    glm::quat base_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 basePosition_{0.0f};
    float lastHeading_ = 0.0f;
    float bank_ = 0.0f;
};

} // namespace iw::game

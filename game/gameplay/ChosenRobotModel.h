#pragma once
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace iw::game {

// Shows the robot the player chose (GameConstants::currentRobot) through the ModelInstance on
// the same object: each robot is its own model, not a recolour. Checked again whenever the
// object is shown, since a replay may come with another robot.
class ChosenRobotModel : public Component {
public:
    std::vector<std::string> models; // indexed by robot; an index past the end shows the first

    const std::string& wanted() const;

protected:
    void awake() override;
    void onEnable() override;

private:
    void apply();
};

} // namespace iw::game

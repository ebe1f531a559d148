#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <string>

namespace iw {
class ClipPlayer;
}

namespace iw::game {

// Clips of a robot model that only walks, runs and idles (the enemy robots and the robots of
// an opening scene). Its operations are called by the model's clips and by scene bindings.
class RobotController : public Component {
public:
    static constexpr float kFade = 0.25f;

    Ref<ClipPlayer> mAnimation; // found on childRobot at start
    Ref<GameObject> childRobot;

    void Walking();
    void Running();
    void Idle();
    // Back to idle once the clip has played through.
    void IdleState(std::string clip);

protected:
    void start() override;

private:
    void fadeTo(const char* clip);
    Routine idleAfter(float seconds);
};

} // namespace iw::game

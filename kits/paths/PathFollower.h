#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "kits/paths/WaypointPath.h"

namespace iw {

enum class PathLoopMode : uint8_t {
    Once,     // stops at the end
    Loop,     // an open path starts over at its first point; a closed one goes round
    PingPong, // turns back at either end
};

template <>
struct FieldTraits<PathLoopMode> {
    static constexpr const char* name = "path loop mode";
    static void read(PathLoopMode& v, const json& j, FieldContext*);
    static json write(const PathLoopMode& v);
};

// Moves its object along a WaypointPath at `speed` metres per second of game time. Reaching a
// waypoint calls onWaypointReached with its index (the start point too, when moving starts);
// reaching an end calls onPathEnd (every lap when looping, at each turn when ping-ponging).
class PathFollower : public Component {
public:
    Ref<WaypointPath> path;
    float speed = 5;
    PathLoopMode loopMode = PathLoopMode::Once;
    bool moveOnStart = false;
    bool orientToPath = true;  // face the direction of travel
    float turnSpeed = 0;       // degrees per second; 0 faces the new direction at once
    int startPoint = 0;
    Binding onWaypointReached;
    Binding onPathEnd;

    // Places the object at the start point and sets off (again, from there, if moving).
    void startMove();
    // Stops after `delay` seconds of game time; 0 stops at once. Resume carries on from there.
    void pause(float delay = 0.0f);
    void resume();
    // Ends the movement; the next startMove begins at the start point.
    void stop();

    bool isMoving() const { return moving_ && !paused_; }
    bool isPaused() const { return moving_ && paused_; }
    float distance() const { return distance_; }
    int lastWaypoint() const { return lastWaypoint_; }
    int direction() const { return direction_; }

    void StartMove() { startMove(); }
    void Pause(float delay) { pause(delay); }
    void Resume() { resume(); }
    void Stop() { stop(); }

protected:
    void start() override;
    void update() override;

private:
    void travel(float step);
    // Fires the waypoints passed going from a to b; false when a handler stopped the movement.
    bool reachBetween(float a, float b);
    void reach(int waypoint);
    void place();

    float distance_ = 0;
    int direction_ = 1;
    int lastWaypoint_ = -1;
    float pauseIn_ = -1;
    bool moving_ = false;
    bool paused_ = false;
};

} // namespace iw

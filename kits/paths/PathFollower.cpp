/*
 * Moves an object along a WaypointPath by keeping one number, the distance travelled from the
 * path's start, and asking the path for the point and direction there. startMove() sets that
 * distance and the state flags; update() then counts down a delayed pause, lets travel() advance
 * the distance and fire the events, and has place() pose the object. Handlers run in the middle of
 * travel() and may stop the movement, so moving_ is tested again after they are called.
 */
#include "kits/paths/PathFollower.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace iw {

static const auto reg = registerComponent<PathFollower>("PathFollower", [](TypeBuilder<PathFollower>& t) {
    t.field("path", &PathFollower::path)
        .field("speed", &PathFollower::speed)
        .field("loopMode", &PathFollower::loopMode)
        .field("moveOnStart", &PathFollower::moveOnStart)
        .field("orientToPath", &PathFollower::orientToPath)
        .field("turnSpeed", &PathFollower::turnSpeed)
        .field("startPoint", &PathFollower::startPoint)
        .field("onWaypointReached", &PathFollower::onWaypointReached)
        .field("onPathEnd", &PathFollower::onPathEnd)
        .op("StartMove", &PathFollower::StartMove)
        .op("Pause", &PathFollower::Pause)
        .op("Resume", &PathFollower::Resume)
        .op("Stop", &PathFollower::Stop);
});

// A value that is not one of the three names throws and leaves v as it was.
void FieldTraits<PathLoopMode>::read(PathLoopMode& v, const json& j, FieldContext*) {
    std::string s = j.is_string() ? j.get<std::string>() : "";
    if (s == "once") v = PathLoopMode::Once;
    else if (s == "loop") v = PathLoopMode::Loop;
    else if (s == "pingPong") v = PathLoopMode::PingPong;
    else throw FieldError("expected \"once\", \"loop\" or \"pingPong\", got " + (s.empty() ? jsonKind(j) : "'" + s + "'"));
}

json FieldTraits<PathLoopMode>::write(const PathLoopMode& v) {
    return v == PathLoopMode::Loop ? "loop" : v == PathLoopMode::PingPong ? "pingPong" : "once";
}

namespace {
// A frame may pass many short segments, but never loop without end on a zero-length path.
constexpr int kMaxLegsPerFrame = 64;
} // namespace

void PathFollower::start() {
    if (moveOnStart) startMove();
}

void PathFollower::startMove() {
    WaypointPath* p = path.get();
    if (!p || p->waypointCount() == 0) {
        log::warn("{}: PathFollower has no path to follow", gameObject().path());
        return;
    }
    const int count = static_cast<int>(p->waypointCount());
    const int first = std::clamp(startPoint, 0, count - 1);
    // A later start point begins part of the way along, at that waypoint's distance, not at 0.
    distance_ = p->waypointDistance(static_cast<size_t>(first));
    direction_ = 1;
    moving_ = true;
    paused_ = false;
    pauseIn_ = -1;
    // The object is placed and the flags are set before the event, so a handler finds it at the
    // start point and can already pause or stop it.
    place();
    reach(first);
}

void PathFollower::pause(float delay) {
    if (delay <= 0.0f) {
        paused_ = true;
        pauseIn_ = -1;
    } else {
        // The object keeps moving, and isMoving() stays true, until update() has counted this
        // down; -1 means that no pause is pending.
        pauseIn_ = delay;
    }
}

void PathFollower::resume() {
    paused_ = false;
    pauseIn_ = -1;
}

void PathFollower::stop() {
    moving_ = false;
    paused_ = false;
    pauseIn_ = -1;
    distance_ = 0;
    direction_ = 1;
}

void PathFollower::reach(int waypoint) {
    lastWaypoint_ = waypoint;
    onWaypointReached.invoke(waypoint);
}

// The start a is left out and the end b counts, so a waypoint on which one step ends is not fired
// again by the next. With waypoints at 0, 10 and 20, going from 8 to 12 fires the second, and 10
// to 20 only the third.
bool PathFollower::reachBetween(float a, float b) {
    WaypointPath* p = path.get();
    const int count = static_cast<int>(p->waypointCount());
    const bool closed = p->closed && count > 1;
    // A closed path's end is its first waypoint again.
    auto distanceOf = [&](int i) { return i == count ? p->length() : p->waypointDistance(static_cast<size_t>(i)); };
    // On a closed path of four waypoints, index 4 stands for the full length and is reported as
    // waypoint 0.
    const int last = closed ? count : count - 1;
    if (b > a) {
        for (int i = 0; i <= last && moving_; ++i)
            if (distanceOf(i) > a && distanceOf(i) <= b) reach(i % count);
    } else {
        // Backwards the indices run down, so waypoints passed in one step fire in the order they
        // are met.
        for (int i = last; i >= 0 && moving_; --i)
            if (distanceOf(i) < a && distanceOf(i) >= b) reach(i % count);
    }
    return moving_;
}

void PathFollower::travel(float step) {
    WaypointPath* p = path.get();
    const float len = p->length();
    // Each leg runs to the end of the step or of the path, and what is left carries over. On a 10
    // m path at 9 with a step of 3, looping ends at 2 and ping-pong at 8. A step of zero or less,
    // as from a negative speed, moves nothing.
    for (int leg = 0; leg < kMaxLegsPerFrame && step > 0.0f && moving_; ++leg) {
        const float end = direction_ > 0 ? len : 0.0f;
        const float room = std::abs(end - distance_);
        const float move = std::min(step, room);
        const float from = distance_;
        distance_ += static_cast<float>(direction_) * move;
        step -= move;
        if (!reachBetween(from, distance_)) return;
        if (move < room) break;
        // At an end.
        if (len <= 0.0f) step = 0.0f;
        // Fired before the loop mode acts, so a handler that stops the movement also prevents the
        // next lap or the turn back.
        onPathEnd.invoke();
        if (!moving_) return;
        switch (loopMode) {
        case PathLoopMode::Once:
            // distance_ stays at the end, so the place() that follows in update() still puts the
            // object on the last point.
            moving_ = false;
            return;
        case PathLoopMode::Loop:
            // A closed path has already fired waypoint 0 on arriving at its full length, which is
            // the same spot, so only an open one fires it below.
            distance_ = 0.0f;
            if (!p->closed) reach(0); // an open path jumps back to its first point
            break;
        case PathLoopMode::PingPong:
            direction_ = -direction_;
            break;
        }
    }
}

void PathFollower::place() {
    WaypointPath* p = path.get();
    if (!p) return;
    Transform& t = transform();
    t.setPosition(p->pointAt(distance_));
    if (!orientToPath) return;
    // Exactly on a corner the path reports the segment ahead. Going backwards the one behind is
    // wanted, so the direction is taken a millimetre earlier and reversed.
    const glm::vec3 dir = p->directionAt(direction_ > 0 ? distance_ : std::max(0.0f, distance_ - 1e-3f)) * static_cast<float>(direction_);
    // Without a direction, as when all points coincide, the object keeps its rotation.
    if (glm::dot(dir, dir) < 1e-12f) return;
    const glm::quat before = t.rotation();
    // lookAt serves to work out the goal rotation; with a turnSpeed set, the rotation is then
    // replaced by a limited step from the earlier one.
    t.lookAt(t.position() + dir);
    if (turnSpeed > 0.0f) {
        const glm::quat goal = t.rotation();
        const float angle = glm::degrees(glm::angle(glm::normalize(glm::inverse(before) * goal)));
        const float maxStep = turnSpeed * Time::deltaTime();
        // With 90 degrees to go at 180 per second and a 0.02 s frame, the step is 3.6 degrees, a
        // fraction of 0.04. The tiny-angle test avoids dividing by almost nothing.
        t.setRotation(angle <= maxStep || angle < 1e-4f ? goal : glm::slerp(before, goal, maxStep / angle));
    }
}

void PathFollower::update() {
    if (!moving_) return;
    const float dt = Time::deltaTime();
    if (pauseIn_ >= 0.0f) {
        pauseIn_ -= dt;
        // The frame in which the delay runs out no longer moves.
        if (pauseIn_ <= 0.0f) {
            paused_ = true;
            pauseIn_ = -1;
        }
    }
    if (paused_ || !path) return;
    travel(speed * dt);
    place();
}

} // namespace iw

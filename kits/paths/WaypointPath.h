#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <vector>

namespace iw {

// An ordered route: the listed points (local to this object), or this object's children in
// order when the list is empty. Closed paths lead from the last point back to the first;
// smooth ones curve through the points (Catmull-Rom). Points moved at run time take effect on
// rebuild(); moving the path's object is noticed by itself.
class WaypointPath : public Component {
public:
    std::vector<glm::vec3> points;
    bool closed = false;
    bool smooth = false;
    int samplesPerSegment = 10; // curve resolution of smooth paths

    size_t waypointCount() const;
    glm::vec3 waypoint(size_t i) const;         // world position
    float length() const;
    float waypointDistance(size_t i) const;     // distance along the path; the closing end is length()
    glm::vec3 pointAt(float distance) const;    // clamped to [0, length]
    glm::vec3 directionAt(float distance) const; // unit tangent, or zero on a degenerate path
    void rebuild();
    void Rebuild() { rebuild(); }

protected:
    void awake() override { rebuild(); }

private:
    void ensureBuilt() const;
    size_t segmentAt(float distance) const;

    mutable std::vector<glm::vec3> samples_; // world
    mutable std::vector<float> cumulative_;
    mutable std::vector<float> waypointDist_;
    mutable glm::mat4 builtFor_{0.0f};
    mutable size_t builtChildren_ = 0;
    mutable bool built_ = false;
};

} // namespace iw

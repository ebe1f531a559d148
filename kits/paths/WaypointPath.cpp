/*
 * Turns a list of points, or the child objects' positions when the list is empty, into a polyline
 * in world space and answers queries by distance along it. ensureBuilt() fills three caches: the
 * samples, the running distance at each sample, and the distance of each waypoint. The public
 * queries call it first, so they can be made in any order, and it returns early while its inputs
 * look unchanged. segmentAt() relies on its callers to have done so.
 */
#include "kits/paths/WaypointPath.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>

namespace iw {

static const auto reg = registerComponent<WaypointPath>("WaypointPath", [](TypeBuilder<WaypointPath>& t) {
    t.field("points", &WaypointPath::points)
        .field("closed", &WaypointPath::closed)
        .field("smooth", &WaypointPath::smooth)
        .field("samplesPerSegment", &WaypointPath::samplesPerSegment)
        .op("Rebuild", &WaypointPath::Rebuild);
});

namespace {
// Runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the tangents, so the curve passes
// through the waypoints themselves.
glm::vec3 catmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}
} // namespace

// Only marks the caches as stale; the work is done by the next query.
void WaypointPath::rebuild() { built_ = false; }

void WaypointPath::ensureBuilt() const {
    const Transform& tr = const_cast<WaypointPath*>(this)->transform();
    const glm::mat4 m = tr.localToWorldMatrix();
    // Moving the object is noticed through its matrix, and adding or removing a child through the
    // count. Edited points, changed options or a child moved in place are not, and need rebuild().
    if (built_ && m == builtFor_ && (!points.empty() || builtChildren_ == tr.childCount())) return;
    builtFor_ = m;
    builtChildren_ = tr.childCount();
    built_ = true;

    std::vector<glm::vec3> local = points;
    if (local.empty())
        for (Transform* c : tr.children()) local.push_back(c->localPosition());
    samples_.clear();
    cumulative_.clear();
    waypointDist_.clear();
    const size_t n = local.size();
    if (n == 0) return;
    auto at = [&](long i) {
        long count = static_cast<long>(n);
        // Neighbours wrap round on a closed path: with four points, -1 gives 3 and 5 gives 1. On
        // an open one they stop at the ends, so the first and last points stand in for their
        // missing neighbours.
        if (closed) return local[static_cast<size_t>(((i % count) + count) % count)];
        return local[static_cast<size_t>(std::clamp(i, 0L, count - 1))];
    };
    // Four points make four segments when closed and three when open; a single point makes none.
    const size_t segments = n < 2 ? 0 : (closed ? n : n - 1);
    const int perSegment = smooth ? std::max(1, samplesPerSegment) : 1;
    std::vector<size_t> waypointSample;
    for (size_t s = 0; s < segments; ++s) {
        waypointSample.push_back(samples_.size());
        long i = static_cast<long>(s);
        for (int k = 0; k < perSegment; ++k) {
            // t stops short of 1, because the next segment's first sample, or the closing one
            // after the loop, supplies that point.
            float t = static_cast<float>(k) / static_cast<float>(perSegment);
            samples_.push_back(smooth ? catmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), t) : at(i));
        }
    }
    // The closing sample is the last waypoint of an open path. On a closed one it repeats the
    // first and is not counted: four points at eight samples each give 33 samples, with waypoints
    // at 0, 8, 16 and 24.
    if (!closed) waypointSample.push_back(samples_.size());
    samples_.push_back(closed ? local.front() : local.back());
    // Moved to world space before measuring, so that the object's scale is part of the distances.
    for (auto& p : samples_) p = glm::vec3(m * glm::vec4(p, 1.0f));
    cumulative_.push_back(0.0f);
    for (size_t i = 1; i < samples_.size(); ++i) cumulative_.push_back(cumulative_.back() + glm::distance(samples_[i - 1], samples_[i]));
    for (size_t s : waypointSample) waypointDist_.push_back(cumulative_[s]);
}

size_t WaypointPath::waypointCount() const {
    ensureBuilt();
    // A closed path of one point has a sample but no waypoint distances, and still counts as one
    // waypoint.
    return waypointDist_.empty() ? samples_.size() : waypointDist_.size();
}

glm::vec3 WaypointPath::waypoint(size_t i) const {
    ensureBuilt();
    return pointAt(waypointDistance(i));
}

float WaypointPath::length() const {
    ensureBuilt();
    return cumulative_.empty() ? 0.0f : cumulative_.back();
}

float WaypointPath::waypointDistance(size_t i) const {
    ensureBuilt();
    if (waypointDist_.empty()) return 0.0f;
    // An index past the end gives the last waypoint's distance, which on a closed path is less
    // than the full length.
    return waypointDist_[std::min(i, waypointDist_.size() - 1)];
}

size_t WaypointPath::segmentAt(float distance) const {
    // Finds the last sample at or before the distance: with running distances 0, 5, 5 and 9, a
    // distance of 5 gives index 2, past the empty segment. The limit below keeps the full length
    // on the final segment, so that i + 1 exists.
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), distance);
    size_t i = it == cumulative_.begin() ? 0 : static_cast<size_t>(it - cumulative_.begin()) - 1;
    return std::min(i, samples_.size() >= 2 ? samples_.size() - 2 : 0);
}

glm::vec3 WaypointPath::pointAt(float distance) const {
    ensureBuilt();
    if (samples_.empty()) return const_cast<WaypointPath*>(this)->transform().position();
    if (samples_.size() == 1) return samples_.front();
    distance = std::clamp(distance, 0.0f, length());
    size_t i = segmentAt(distance);
    float span = cumulative_[i + 1] - cumulative_[i];
    // A repeated last point leaves a final segment of no length, which must not be divided by.
    float f = span > 0.0f ? (distance - cumulative_[i]) / span : 0.0f;
    return glm::mix(samples_[i], samples_[i + 1], f);
}

glm::vec3 WaypointPath::directionAt(float distance) const {
    ensureBuilt();
    if (samples_.size() < 2) return glm::vec3(0.0f);
    size_t i = segmentAt(std::clamp(distance, 0.0f, length()));
    // Skip repeated points so a doubled waypoint does not leave the follower facing nowhere.
    for (size_t k = i; k + 1 < samples_.size(); ++k) {
        glm::vec3 d = samples_[k + 1] - samples_[k];
        if (glm::dot(d, d) > 1e-12f) return glm::normalize(d);
    }
    // Only repeated points lie ahead, so there is no direction to give; callers have to expect a
    // zero vector.
    return glm::vec3(0.0f);
}

} // namespace iw

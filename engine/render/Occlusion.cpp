#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace iw::meshes {
namespace {

// Twelve directions over the hemisphere around +Z, denser toward the pole (cosine-weighted),
// so what lies straight in front of a surface counts more than what grazes it.
constexpr int kRays = 12;
std::array<glm::vec3, kRays> hemisphere() {
    std::array<glm::vec3, kRays> d{};
    for (int i = 0; i < kRays; ++i) {
        float u = (static_cast<float>(i) + 0.5f) / kRays;
        float r = std::sqrt(u), a = static_cast<float>(i) * 2.39996323f; // golden angle
        d[static_cast<size_t>(i)] = {r * std::cos(a), r * std::sin(a), std::sqrt(std::max(0.0f, 1.0f - u))};
    }
    return d;
}

struct Tri {
    glm::vec3 a, e1, e2;
};

// Triangles filed in a uniform grid of cells by their boxes, for short rays.
class TriangleGrid {
public:
    TriangleGrid(const Bounds& b, float cell) : origin_(b.min), cell_(cell), box_(b) {
        dim_ = glm::max(glm::ivec3(glm::ceil((b.max - b.min) / cell)), glm::ivec3(1));
    }
    void add(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
        glm::vec3 lo = glm::min(a, glm::min(b, c)), hi = glm::max(a, glm::max(b, c));
        if (glm::any(glm::lessThan(hi, box_.min)) || glm::any(glm::greaterThan(lo, box_.max))) return;
        tris_.push_back({a, b - a, c - a});
        boxes_.push_back({clampCell(cellOf(lo)), clampCell(cellOf(hi))});
    }
    // Files the triangles in their cells, all lists in one array (empty cells cost 4 bytes).
    void finish() {
        start_.assign(static_cast<size_t>(dim_.x) * dim_.y * dim_.z + 1, 0);
        auto each = [&](auto&& f) {
            for (uint32_t id = 0; id < boxes_.size(); ++id)
                for (int z = boxes_[id].first.z; z <= boxes_[id].second.z; ++z)
                    for (int y = boxes_[id].first.y; y <= boxes_[id].second.y; ++y)
                        for (int x = boxes_[id].first.x; x <= boxes_[id].second.x; ++x) f(index({x, y, z}), id);
        };
        each([&](size_t cellIndex, uint32_t) { ++start_[cellIndex + 1]; });
        for (size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
        ids_.resize(start_.back());
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        each([&](size_t cellIndex, uint32_t id) { ids_[fill[cellIndex]++] = id; });
        stamp_.assign(tris_.size(), 0);
    }
    // Distance to the nearest triangle along the ray within `reach`, or a negative number.
    float hit(const glm::vec3& from, const glm::vec3& dir, float reach) {
        ++ray_;
        float best = reach + 1.0f;
        const float step = cell_ * 0.5f;
        size_t last = SIZE_MAX;
        for (float t = 0.0f; t <= reach + step; t += step) {
            glm::ivec3 c = cellOf(from + dir * std::min(t, reach));
            if (!inside(c)) continue;
            const size_t ci = index(c);
            // Half-cell steps land in the same cell often; its triangles are all stamped already.
            const uint32_t end = ci == last ? start_[ci] : start_[ci + 1];
            last = ci;
            for (uint32_t k = start_[ci]; k < end; ++k) {
                const uint32_t id = ids_[k];
                if (stamp_[id] == ray_) continue;
                stamp_[id] = ray_;
                float d = intersect(tris_[id], from, dir);
                if (d > 0.0f && d < best) best = d;
            }
            if (best <= t) break; // nothing nearer can come from farther cells
        }
        return best <= reach ? best : -1.0f;
    }

private:
    static float intersect(const Tri& t, const glm::vec3& o, const glm::vec3& d) {
        glm::vec3 p = glm::cross(d, t.e2);
        float det = glm::dot(t.e1, p);
        if (std::abs(det) < 1e-9f) return -1.0f;
        float inv = 1.0f / det;
        glm::vec3 s = o - t.a;
        float u = glm::dot(s, p) * inv;
        if (u < 0.0f || u > 1.0f) return -1.0f;
        glm::vec3 q = glm::cross(s, t.e1);
        float v = glm::dot(d, q) * inv;
        if (v < 0.0f || u + v > 1.0f) return -1.0f;
        return glm::dot(t.e2, q) * inv;
    }
    glm::ivec3 cellOf(const glm::vec3& p) const { return glm::ivec3(glm::floor((p - origin_) / cell_)); }
    glm::ivec3 clampCell(const glm::ivec3& c) const { return glm::clamp(c, glm::ivec3(0), dim_ - 1); }
    bool inside(const glm::ivec3& c) const { return glm::all(glm::greaterThanEqual(c, glm::ivec3(0))) && glm::all(glm::lessThan(c, dim_)); }
    size_t index(const glm::ivec3& c) const { return (static_cast<size_t>(c.z) * dim_.y + c.y) * dim_.x + c.x; }

    glm::vec3 origin_;
    float cell_;
    Bounds box_;
    glm::ivec3 dim_;
    std::vector<uint32_t> start_, ids_;
    std::vector<std::pair<glm::ivec3, glm::ivec3>> boxes_;
    std::vector<Tri> tris_;
    std::vector<uint32_t> stamp_;
    uint32_t ray_ = 0;
};

} // namespace

void bakeOcclusion(const std::vector<Mesh*>& receive, const std::vector<const Mesh*>& block, const OcclusionBake& how) {
    const float top = how.groundHeight + how.upTo;
    Bounds all;
    for (Mesh* m : receive)
        if (m)
            for (const Vertex& v : m->vertices)
                if (v.position.y <= top) all.add(v.position);
    if (all.empty() || how.cell <= 0.0f || how.reach <= 0.0f) return;
    all.min -= glm::vec3(how.reach);
    all.max += glm::vec3(how.reach);
    // A huge batch gets coarser cells rather than millions of empty lists (4 M cells at most).
    float cell = std::max(how.cell, how.reach * 0.4f);
    auto cells = [&](float c) {
        glm::vec3 e = (all.max - all.min) / c + 1.0f;
        return static_cast<double>(e.x) * e.y * e.z;
    };
    while (cells(cell) > 4e6) cell *= 1.5f;

    TriangleGrid grid(all, cell);
    for (const Mesh* m : block) {
        if (!m) continue;
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3)
            grid.add(m->vertices[m->indices[i]].position, m->vertices[m->indices[i + 1]].position,
                     m->vertices[m->indices[i + 2]].position);
    }
    grid.finish();

    static const std::array<glm::vec3, kRays> dirs = hemisphere();
    for (Mesh* m : receive) {
        if (!m) continue;
        for (Vertex& v : m->vertices) {
            if (v.position.y > top) {
                v.occlusion = 1.0f;
                continue;
            }
            glm::vec3 n = glm::length(v.normal) > 1e-6f ? glm::normalize(v.normal) : glm::vec3(0, 1, 0);
            glm::vec3 t = std::abs(n.y) < 0.9f ? glm::normalize(glm::cross(glm::vec3(0, 1, 0), n)) : glm::vec3(1, 0, 0);
            glm::vec3 bt = glm::cross(n, t);
            // Just off the surface, and a little inward, so the vertex's own face and the faces
            // meeting it at a convex edge are not taken for blockers.
            glm::vec3 from = v.position + n * 0.02f;
            float shut = 0.0f;
            for (const glm::vec3& d : dirs) {
                glm::vec3 dir = t * d.x + bt * d.y + n * d.z;
                // A ray that meets the ground need not look past it.
                float g = -1.0f;
                if (how.ground && dir.y < 0.0f) g = (how.groundHeight - from.y) / dir.y;
                const bool meetsGround = g >= 0.0f && g <= how.reach;
                float hit = grid.hit(from, dir, meetsGround ? g : how.reach);
                if (meetsGround && (hit < 0.0f || g < hit)) hit = g;
                // Near blockers shade more than far ones.
                if (hit >= 0.0f) shut += 1.0f - 0.5f * hit / how.reach;
            }
            v.occlusion = 1.0f - how.strength * shut / static_cast<float>(kRays);
        }
        m->markDirty();
    }
}

} // namespace iw::meshes

#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace iw::meshes {
namespace {

// Sixteen directions over the hemisphere around +Z, denser toward the pole (cosine-weighted),
// so what lies straight in front of a surface counts more than what grazes it.
std::array<glm::vec3, 16> hemisphere() {
    std::array<glm::vec3, 16> d{};
    for (int i = 0; i < 16; ++i) {
        float u = (static_cast<float>(i) + 0.5f) / 16.0f;
        float r = std::sqrt(u), a = static_cast<float>(i) * 2.39996323f; // golden angle
        d[static_cast<size_t>(i)] = {r * std::cos(a), r * std::sin(a), std::sqrt(std::max(0.0f, 1.0f - u))};
    }
    return d;
}

class Grid {
public:
    Grid(const Bounds& b, float cell) : origin_(b.min), cell_(cell) {
        glm::vec3 e = (b.max - b.min) / cell;
        dim_ = glm::ivec3(glm::ceil(e)) + 1;
        cells_.assign(static_cast<size_t>(dim_.x) * dim_.y * dim_.z, 0);
    }
    void mark(const glm::vec3& p) {
        glm::ivec3 c = cellOf(p);
        if (inside(c)) cells_[index(c)] = 1;
    }
    bool solid(const glm::vec3& p) const {
        glm::ivec3 c = cellOf(p);
        return inside(c) && cells_[index(c)];
    }

private:
    glm::ivec3 cellOf(const glm::vec3& p) const { return glm::ivec3(glm::floor((p - origin_) / cell_)); }
    bool inside(const glm::ivec3& c) const { return glm::all(glm::greaterThanEqual(c, glm::ivec3(0))) && glm::all(glm::lessThan(c, dim_)); }
    size_t index(const glm::ivec3& c) const { return (static_cast<size_t>(c.z) * dim_.y + c.y) * dim_.x + c.x; }
    glm::vec3 origin_;
    float cell_;
    glm::ivec3 dim_;
    std::vector<uint8_t> cells_;
};

} // namespace

void bakeOcclusion(const std::vector<Mesh*>& meshes, const OcclusionBake& how) {
    Bounds all;
    for (Mesh* m : meshes)
        if (m)
            for (const Vertex& v : m->vertices) all.add(v.position);
    if (all.empty() || how.cell <= 0.0f || how.reach <= 0.0f) return;
    all.min -= glm::vec3(how.reach);
    all.max += glm::vec3(how.reach);
    // A grid too fine for a huge batch gets coarser instead of eating memory (64 M cells at most).
    float cell = how.cell;
    auto cells = [&](float c) {
        glm::vec3 e = (all.max - all.min) / c + 1.0f;
        return static_cast<double>(e.x) * e.y * e.z;
    };
    while (cells(cell) > 64e6) cell *= 1.5f;

    Grid grid(all, cell);
    // Surfaces only: points on each triangle at half-cell spacing.
    const float step = cell * 0.5f;
    for (Mesh* m : meshes) {
        if (!m) continue;
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
            const glm::vec3& a = m->vertices[m->indices[i]].position;
            const glm::vec3& b = m->vertices[m->indices[i + 1]].position;
            const glm::vec3& c = m->vertices[m->indices[i + 2]].position;
            int nu = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / step)));
            int nv = std::max(1, static_cast<int>(std::ceil(glm::length(c - a) / step)));
            for (int u = 0; u <= nu; ++u)
                for (int v = 0; v <= nv; ++v) {
                    float fu = static_cast<float>(u) / static_cast<float>(nu), fv = static_cast<float>(v) / static_cast<float>(nv);
                    if (fu + fv > 1.0f) continue;
                    grid.mark(a + (b - a) * fu + (c - a) * fv);
                }
        }
    }

    static const std::array<glm::vec3, 16> dirs = hemisphere();
    const int steps = std::max(1, static_cast<int>(how.reach / cell));
    for (Mesh* m : meshes) {
        if (!m) continue;
        for (Vertex& v : m->vertices) {
            glm::vec3 n = glm::length(v.normal) > 1e-6f ? glm::normalize(v.normal) : glm::vec3(0, 1, 0);
            glm::vec3 t = std::abs(n.y) < 0.9f ? glm::normalize(glm::cross(glm::vec3(0, 1, 0), n)) : glm::vec3(1, 0, 0);
            glm::vec3 bt = glm::cross(n, t);
            // Start half a cell out and step a cell at a time, clear of the vertex's own surface.
            glm::vec3 from = v.position + n * (cell * 0.5f);
            float shut = 0.0f;
            for (const glm::vec3& d : dirs) {
                glm::vec3 dir = t * d.x + bt * d.y + n * d.z;
                for (int s = 1; s <= steps; ++s) {
                    glm::vec3 p = from + dir * (cell * static_cast<float>(s));
                    if ((how.ground && p.y < how.groundHeight) || grid.solid(p)) {
                        // Near blockers shade more than far ones.
                        shut += 1.0f - 0.5f * static_cast<float>(s - 1) / static_cast<float>(steps);
                        break;
                    }
                }
            }
            v.occlusion = 1.0f - how.strength * shut / static_cast<float>(dirs.size());
        }
        m->markDirty();
    }
}

} // namespace iw::meshes

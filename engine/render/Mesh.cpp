/*
 * Builds the procedural shapes and uploads meshes to GL on demand. Round shapes are profiles
 * handed to lathe(), which, like the flat shapes and extrude(), adds its faces through a Builder
 * that settles the winding and drops degenerate ones; merge() copies finished meshes instead. The
 * results are plain data in memory until vertexArray() is called, which uploads them when the
 * mesh's version or the GL generation has changed. shape() shares one mesh per name and segment
 * count.
 */
#include "engine/render/Mesh.h"
#include "engine/render/Gpu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>
#include <map>
#include <mutex>
#include <stdexcept>

namespace iw {

Bounds Bounds::transformed(const glm::mat4& m) const {
    if (empty()) return *this;
    // Arvo's method: the box of the transformed box without visiting its eight corners.
    Bounds out;
    glm::vec3 c = glm::vec3(m * glm::vec4(center(), 1.0f));
    glm::vec3 e = extents();
    glm::vec3 r(0.0f);
    // m[j][i] is column j, row i. Each half-size adds its absolute share to the output axis, so a
    // rotation or mirror can't shrink the box: half-sizes of 1 turned 45 degrees about Y give
    // 0.707 + 0.707 = 1.414 along x. The matrix must be affine, since w is dropped.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += std::abs(m[j][i]) * e[j];
    out.min = c - r;
    out.max = c + r;
    return out;
}

Mesh::~Mesh() {
    // In a newer context the same numbers may belong to other objects, so names from a closed
    // generation are dropped without a delete call.
    if (gpu::alive(gen_)) {
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteVertexArrays(1, &vao_);
    }
}

// Neither editing the vertices nor markDirty() updates the box, so this has to be called after
// positions change.
void Mesh::recalculateBounds() {
    bounds_ = Bounds{};
    for (const Vertex& v : vertices) bounds_.add(v.position);
}

unsigned Mesh::vertexArray() {
    // Names from an earlier generation are simply overwritten. Resetting the uploaded version to 0
    // forces a full upload, as versions start at 1. A generation must be open here: with gen_ at 0
    // the mesh never counts as alive, and each call would make new names.
    if (!gpu::alive(gen_)) {
        gen_ = gpu::generation();
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        uploadedVersion_ = 0;
    }
    if (uploadedVersion_ != version_) {
        // The vertex array is bound first because it records the index buffer binding and, for
        // each attribute, the buffer bound at that moment. It stays bound after an upload but
        // isn't bound when nothing changed, so callers must bind the returned name themselves.
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(9);
        glVertexAttribPointer(9, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, occlusion)));
        uploadedVersion_ = version_;
    }
    return vao_;
}

namespace meshes {
namespace {

constexpr float kPi = glm::pi<float>();

// Collects flat faces into one mesh, each face with its own vertices so that normals are not
// shared. done() moves the mesh out, so a Builder can't be used after it.
class Builder {
public:
    // A flat face; the winding is chosen so that its normal agrees with `outward`.
    void tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua, glm::vec2 ub, glm::vec2 uc, const glm::vec3& outward) {
        glm::vec3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        if (len < 1e-12f) return; // degenerate (a pole of a lathe)
        n /= len;
        // Swapping two corners reverses the winding; their UVs move along so the texture stays
        // where it was.
        if (glm::dot(n, outward) < 0.0f) {
            std::swap(b, c);
            std::swap(ub, uc);
            n = -n;
        }
        uint32_t base = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({a, n, ua});
        m->vertices.push_back({b, n, ub});
        m->vertices.push_back({c, n, uc});
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
    }
    // A planar quad a-b-c-d (in order around it) as one face of four vertices.
    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec2 ua, glm::vec2 ub, glm::vec2 uc,
              glm::vec2 ud, const glm::vec3& outward) {
        glm::vec3 n = glm::cross(b - a, c - a);
        // When a, b and c lie in one line, for instance because two of them coincide, the other
        // half of the quad may still give a normal.
        if (glm::length(n) < 1e-12f) n = glm::cross(c - a, d - a);
        if (glm::length(n) < 1e-12f) return;
        n = glm::normalize(n);
        // Swapping b and d keeps the a-c diagonal, so the quad is split along the same line either
        // way.
        if (glm::dot(n, outward) < 0.0f) {
            std::swap(b, d);
            std::swap(ub, ud);
            n = -n;
        }
        uint32_t base = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({a, n, ua});
        m->vertices.push_back({b, n, ub});
        m->vertices.push_back({c, n, uc});
        m->vertices.push_back({d, n, ud});
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    std::shared_ptr<Mesh> done() {
        m->recalculateBounds();
        return std::move(m);
    }
    std::shared_ptr<Mesh> m = std::make_shared<Mesh>();
};

// Surface of revolution around Y of a profile (radius, y) walked bottom to top; a point with
// radius 0 closes the surface there, so caps come out as fans and poles as triangles.
std::shared_ptr<Mesh> lathe(const std::vector<glm::vec2>& profile, int segments) {
    Builder b;
    // With two segments d0 and d1 below would be opposite, and their sum would have no direction
    // to normalize.
    segments = std::max(segments, 3);
    float vTotal = 0.0f;
    std::vector<float> vAt{0.0f};
    // v follows the length walked along the profile, so the texture isn't stretched where points
    // lie far apart. A cylinder of radius 0.5 and height 1 has steps of 0.5, 1 and 0.5, which
    // gives v = 0, 0.25, 0.75 and 1.
    for (size_t i = 1; i < profile.size(); ++i) vAt.push_back(vTotal += glm::length(profile[i] - profile[i - 1]));
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        glm::vec2 p0 = profile[i], p1 = profile[i + 1];
        float dr = p1.x - p0.x, dy = p1.y - p0.y;
        float v0 = vAt[i] / vTotal, v1 = vAt[i + 1] / vTotal;
        for (int s = 0; s < segments; ++s) {
            float a0 = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            float a1 = 2.0f * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
            glm::vec3 d0(std::cos(a0), 0.0f, std::sin(a0)), d1(std::cos(a1), 0.0f, std::sin(a1));
            glm::vec3 mid = glm::normalize(d0 + d1);
            // This is the profile step turned a quarter to its right: a rising wall (dr = 0) faces
            // away from the axis, and a step outward at the bottom (dy = 0, dr > 0) faces down. A
            // profile walked from top to bottom would come out facing inward.
            glm::vec3 outward = mid * dy - glm::vec3(0, 1, 0) * dr;
            float u0 = static_cast<float>(s) / static_cast<float>(segments);
            float u1 = static_cast<float>(s + 1) / static_cast<float>(segments);
            glm::vec3 a = d0 * p0.x + glm::vec3(0, p0.y, 0), bb = d1 * p0.x + glm::vec3(0, p0.y, 0);
            glm::vec3 c = d1 * p1.x + glm::vec3(0, p1.y, 0), d = d0 * p1.x + glm::vec3(0, p1.y, 0);
            // At radius 0 two of the four corners fall together on the axis, so a single triangle
            // is made.
            if (p0.x <= 0.0f)
                b.tri(a, c, d, {u0, v0}, {u1, v1}, {u0, v1}, outward);
            else if (p1.x <= 0.0f)
                b.tri(a, bb, c, {u0, v0}, {u1, v0}, {u1, v1}, outward);
            else
                b.quad(a, bb, c, d, {u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, outward);
        }
    }
    return b.done();
}

// The shoelace formula: positive for a counter-clockwise outline, negative for a clockwise one.
// The square (0,0), (1,0), (1,1), (0,1) gives +1.
float signedArea(const std::vector<glm::vec2>& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        const glm::vec2& u = p[i];
        const glm::vec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return 0.5f * a;
}

bool pointInTri(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) {
    auto cross = [](glm::vec2 u, glm::vec2 v) { return u.x * v.y - u.y * v.x; };
    float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
    // Expects a, b, c counter-clockwise. A point on an edge counts as inside, so an outline corner
    // that merely touches a candidate ear blocks it.
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// Ear clipping of a counter-clockwise (in x, z) simple polygon.
std::vector<std::array<size_t, 3>> triangulate(const std::vector<glm::vec2>& p) {
    std::vector<std::array<size_t, 3>> out;
    std::vector<size_t> idx(p.size());
    for (size_t i = 0; i < p.size(); ++i) idx[i] = i;
    size_t guard = 0;
    // Each round cuts off one corner, so an outline of n corners that clips fully gives n - 2
    // triangles: an L with six corners becomes four.
    while (idx.size() > 3 && guard++ < p.size() * p.size()) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            size_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
            glm::vec2 a = p[ia], b = p[ib], c = p[ic];
            float turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            // A straight or inward corner can't be an ear. It stays in the list and may become one
            // once its neighbours are cut.
            if (turn <= 1e-9f) continue;
            bool inside = false;
            for (size_t j : idx)
                if (j != ia && j != ib && j != ic && pointInTri(p[j], a, b, c)) {
                    inside = true;
                    break;
                }
            if (inside) continue;
            out.push_back({ia, ib, ic});
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) break; // self-crossing outline: keep what was clipped
    }
    if (idx.size() == 3) out.push_back({idx[0], idx[1], idx[2]});
    return out;
}

} // namespace

std::shared_ptr<Mesh> box(const glm::vec3& size) {
    Builder b;
    glm::vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            glm::vec3 n(0.0f);
            n[axis] = sign;
            // The other two axes span the face. The x faces get u along y and v along z, the z
            // faces u along x and v along y. The corner order needn't suit both signs, as the
            // Builder turns the face to agree with n.
            int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            if (axis == 1) std::swap(ua, va); // top and bottom: u along x, v along z
            auto corner = [&](float su, float sv) {
                glm::vec3 p(0.0f);
                p[axis] = sign * h[axis];
                p[ua] = su * h[ua];
                p[va] = sv * h[va];
                return p;
            };
            b.quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), {0, 0}, {1, 0}, {1, 1}, {0, 1}, n);
        }
    return b.done();
}

std::shared_ptr<Mesh> plane(float w, float d) {
    Builder b;
    float x = w * 0.5f, z = d * 0.5f;
    b.quad({-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1, 0});
    return b.done();
}

std::shared_ptr<Mesh> quad(float w, float h) {
    Builder b;
    float x = w * 0.5f, y = h * 0.5f;
    b.quad({-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0, -1});
    return b.done();
}

std::shared_ptr<Mesh> sphere(float radius, int segments, int rings) {
    // With a single ring both profile points would be poles of radius 0 and no surface would be
    // left.
    rings = std::max(rings, 2);
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= rings; ++i) {
        float a = -0.5f * kPi + kPi * static_cast<float>(i) / static_cast<float>(rings);
        // The poles are set to exactly 0 because lathe() tests for that, and the cosine there may
        // round to something slightly off.
        profile.push_back({i == 0 || i == rings ? 0.0f : radius * std::cos(a), radius * std::sin(a)});
    }
    return lathe(profile, segments);
}

std::shared_ptr<Mesh> cylinder(float r, float h, int segments) {
    float y = h * 0.5f;
    // The first and last steps, between the axis and the rim, become the bottom and top caps.
    return lathe({{0, -y}, {r, -y}, {r, y}, {0, y}}, segments);
}

std::shared_ptr<Mesh> cone(float r, float h, int segments) {
    float y = h * 0.5f;
    // The profile ends at the tip, so only the bottom gets a cap.
    return lathe({{0, -y}, {r, -y}, {0, y}}, segments);
}

std::shared_ptr<Mesh> capsule(float r, float h, int segments) {
    // h is the full height with both caps: radius 0.5 and height 2 put the cap centres at y = -0.5
    // and 0.5. When h is less than 2r this is 0, and the shape becomes a sphere of radius r,
    // taller than h.
    float body = std::max(h * 0.5f - r, 0.0f);
    constexpr int kCapRings = 3;
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= kCapRings; ++i) {
        float a = -0.5f * kPi + 0.5f * kPi * static_cast<float>(i) / kCapRings;
        profile.push_back({i == 0 ? 0.0f : r * std::cos(a), r * std::sin(a) - body});
    }
    // No loop makes the straight wall: it is the step from the last point of the lower cap to the
    // first of this one.
    for (int i = 0; i <= kCapRings; ++i) {
        float a = 0.5f * kPi * static_cast<float>(i) / kCapRings;
        profile.push_back({i == kCapRings ? 0.0f : r * std::cos(a), r * std::sin(a) + body});
    }
    return lathe(profile, segments);
}

std::shared_ptr<Mesh> extrude(const std::vector<glm::vec2>& outlineIn, float height) {
    if (outlineIn.size() < 3) throw std::invalid_argument("an outline needs at least three points");
    std::vector<glm::vec2> p = outlineIn;
    // The outward direction of the walls and the ear clipping both rely on a counter-clockwise
    // outline.
    if (signedArea(p) < 0.0f) std::reverse(p.begin(), p.end());
    Builder b;
    float u = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        glm::vec2 a = p[i], c = p[(i + 1) % p.size()];
        glm::vec2 e = c - a;
        float len = glm::length(e);
        // A repeated point makes no wall and leaves u where it is.
        if (len < 1e-6f) continue;
        // Counter-clockwise in (x, z): the interior lies to the left, outward to the right.
        glm::vec3 outward(e.y, 0.0f, -e.x);
        b.quad({a.x, 0, a.y}, {c.x, 0, c.y}, {c.x, height, c.y}, {a.x, height, a.y}, {u, 0}, {u + len, 0},
               {u + len, height}, {u, height}, outward);
        // u runs on around the corners: on a block of 10 by 6 metres the walls start at 0, 10, 16
        // and 26.
        u += len;
    }
    for (auto& t : triangulate(p)) {
        // Caps use x and z in metres as UVs, the same scale as the walls. One triangulation serves
        // top and bottom, since the Builder winds each triangle by the direction given.
        glm::vec2 a = p[t[0]], bb = p[t[1]], c = p[t[2]];
        b.tri({a.x, height, a.y}, {bb.x, height, bb.y}, {c.x, height, c.y}, a, bb, c, {0, 1, 0});
        b.tri({a.x, 0, a.y}, {bb.x, 0, bb.y}, {c.x, 0, c.y}, a, bb, c, {0, -1, 0});
    }
    return b.done();
}

std::shared_ptr<Mesh> merge(const std::vector<Part>& parts) {
    auto out = std::make_shared<Mesh>();
    for (const Part& part : parts) {
        if (!part.mesh) continue;
        // The inverse transpose keeps normals at right angles to their faces under uneven scale.
        // It needs an invertible matrix, so no axis may be scaled to 0.
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.matrix)));
        // A mirroring matrix turns the winding inside out; flip it back.
        bool mirrored = glm::determinant(glm::mat3(part.matrix)) < 0.0f;
        // Taken before the part's vertices are appended, so its indices can be shifted past those
        // already there: after one box of 24 vertices, index 0 of the next part becomes 24. The
        // coarse and map index counts of the parts aren't carried over.
        uint32_t base = static_cast<uint32_t>(out->vertices.size());
        for (const Vertex& v : part.mesh->vertices)
            out->vertices.push_back({glm::vec3(part.matrix * glm::vec4(v.position, 1.0f)),
                                     glm::normalize(normalMatrix * v.normal), v.uv, v.occlusion});
        for (size_t i = 0; i < part.mesh->indices.size(); i += 3) {
            uint32_t a = part.mesh->indices[i], bb = part.mesh->indices[i + 1], c = part.mesh->indices[i + 2];
            if (mirrored) std::swap(bb, c);
            out->indices.insert(out->indices.end(), {base + a, base + bb, base + c});
        }
    }
    out->recalculateBounds();
    return out;
}

bool isShape(const std::string& name) {
    // These names must match the chain in shape(), as neither list is derived from the other.
    static const char* names[] = {"box", "sphere", "cylinder", "cone", "capsule", "plane", "quad"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

std::shared_ptr<Mesh> shape(const std::string& name, int segments) {
    static std::map<std::pair<std::string, int>, std::shared_ptr<Mesh>> cache;
    // The key holds the count as requested, so 0 and 12 make separate but equal meshes. Callers
    // asking for the same key share one object, and an edit by one shows for all.
    auto key = std::make_pair(name, segments);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    int s = segments > 0 ? segments : 12;
    std::shared_ptr<Mesh> m;
    if (name == "box") m = box();
    else if (name == "sphere") m = sphere(0.5f, s, std::max(s * 2 / 3, 4));
    else if (name == "cylinder") m = cylinder(0.5f, 1.0f, s);
    else if (name == "cone") m = cone(0.5f, 1.0f, s);
    else if (name == "capsule") m = capsule(0.5f, 2.0f, s);
    else if (name == "plane") m = plane();
    else if (name == "quad") m = quad();
    // An unknown name leaves m null and isn't cached.
    if (m) cache.emplace(key, m);
    return m;
}

} // namespace meshes
} // namespace iw

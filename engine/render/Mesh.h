#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace iw {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    float occlusion = 1.0f; // baked ambient light reaching the vertex: 1 open, 0 shut in
};

// Axis-aligned box; empty while min > max.
struct Bounds {
    glm::vec3 min{1e30f};
    glm::vec3 max{-1e30f};
    bool empty() const { return min.x > max.x; }
    void add(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 extents() const { return (max - min) * 0.5f; }
    Bounds transformed(const glm::mat4& m) const;
};

// Triangles with one normal per face (the flat-shaded look): faces do not share vertices.
// Front faces wind clockwise seen from outside, as in any left-handed engine.
class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    // How many of the leading indices make a coarse stand-in of the mesh for far views (the
    // renderer draws only those beyond the settings' detail distance); unset: no coarse version.
    std::optional<uint32_t> coarseIndexCount;
    // How many of the leading indices a map camera (Camera::mapView) draws: what is at least a
    // pixel or two seen from high above; unset: all of it.
    std::optional<uint32_t> mapIndexCount;

    size_t triangleCount() const { return indices.size() / 3; }
    const Bounds& bounds() const { return bounds_; }
    void recalculateBounds();
    // Call after editing vertices or indices of a mesh that was drawn already.
    void markDirty() { ++version_; }

    // Renderer side: the vertex array (uploading first when needed).
    unsigned vertexArray();
    unsigned indexCount() const { return static_cast<unsigned>(indices.size()); }

private:
    Bounds bounds_;
    uint32_t version_ = 1;
    uint32_t uploadedVersion_ = 0;
    uint32_t gen_ = 0;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
};

// Procedural shapes, centred on the origin with unit size (as a level designer expects a
// default cube, sphere or cylinder to be); scale them through the transform or renderer size.
namespace meshes {

std::shared_ptr<Mesh> box(const glm::vec3& size = glm::vec3(1.0f));
std::shared_ptr<Mesh> plane(float width = 1.0f, float depth = 1.0f); // XZ, facing up
std::shared_ptr<Mesh> quad(float width = 1.0f, float height = 1.0f); // XY, facing -Z
std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 12, int rings = 8);
std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 1.0f, int segments = 12);
std::shared_ptr<Mesh> cone(float radius = 0.5f, float height = 1.0f, int segments = 12);
std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2.0f, int segments = 12);
// A prism standing on y = 0: the outline (x, z) is walked in either direction, may be concave
// (L-shaped blocks, bent roads) and must not cross itself. Walls get u along the perimeter and
// v up the height in metres, so a window texture tiles by floor.
std::shared_ptr<Mesh> extrude(const std::vector<glm::vec2>& outline, float height);
// One mesh out of many (static batching of parts that never move).
struct Part {
    std::shared_ptr<const Mesh> mesh;
    glm::mat4 matrix{1.0f};
};
std::shared_ptr<Mesh> merge(const std::vector<Part>& parts);

// Bakes ambient occlusion into the vertices of meshes that stand together (batched scenery,
// in world space): each vertex looks out over its hemisphere through a coarse voxel grid of all
// their triangles, so wall feet, inner corners and the pavement along a wall come out darker.
struct OcclusionBake {
    float cell = 1.0f;       // voxel size, metres
    float reach = 6.0f;      // how far a vertex looks, metres
    float strength = 0.75f;  // how dark a fully enclosed vertex gets
    bool ground = true;      // everything below groundHeight is solid
    float groundHeight = 0.0f;
    // Vertices higher than this above the ground keep full light and cost nothing: street
    // level is where the shading shows, and a whole city must bake in a few tens of ms.
    float upTo = 1e9f;
};
// `receive` get the shading; `block` (which may list them again) cast it.
void bakeOcclusion(const std::vector<Mesh*>& receive, const std::vector<const Mesh*>& block, const OcclusionBake& how = {});

// The shared unit mesh of a named shape ("box", "sphere", "cylinder", "cone", "capsule",
// "plane", "quad"); nullptr for an unknown name.
std::shared_ptr<Mesh> shape(const std::string& name, int segments = 0);
bool isShape(const std::string& name);

} // namespace meshes
} // namespace iw

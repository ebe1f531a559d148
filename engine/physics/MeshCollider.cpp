/*
 * Turns a vertex list and index triples into a Bullet triangle mesh. The physics world compares
 * shapeKey() at each step and calls makeShape() again when the key or the scale differs.
 * makeShape() copies scaled vertices and valid triangles into a MeshData, which moves into an
 * OwnedMesh so that the shape owns the memory Bullet reads.
 */
#include "engine/physics/MeshCollider.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

#include <btBulletCollisionCommon.h>

namespace iw {

static const auto reg = registerComponent<MeshCollider>("MeshCollider", [](TypeBuilder<MeshCollider>& t) {
    t.base("Collider").field("vertices", &MeshCollider::vertices).field("triangles", &MeshCollider::triangles);
});

struct MeshCollider::MeshData {
    std::vector<btVector3> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray array;
};

namespace {
// The scale is baked into the vertices: Bullet's scaled mesh wrapper reports ray normals of
// the unscaled triangles. Meshes are static, so a new tree per scale is rare.
struct MeshStorage {
    MeshCollider::MeshData data;
};
// Bases are built in the order listed and destroyed in reverse, so MeshStorage must stay first:
// its data has to exist before prepare() runs and outlive the Bullet shape.
struct OwnedMesh : private MeshStorage, public btBvhTriangleMeshShape {
    explicit OwnedMesh(MeshCollider::MeshData&& d)
        : MeshStorage{std::move(d)}, btBvhTriangleMeshShape(&prepare(data), true) {}
    // Bullet keeps raw pointers into both vectors, so they must not be resized after this.
    static btTriangleIndexVertexArray& prepare(MeshCollider::MeshData& d) {
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(d.indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(d.indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(d.vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(d.vertices.data());
        // btVector3 holds four floats, so the stride is 16 bytes, not 12.
        part.m_vertexStride = sizeof(btVector3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        d.array.addIndexedMesh(part, PHY_INTEGER);
        return d.array;
    }
};
} // namespace

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::setMesh(std::vector<glm::vec3> v, std::vector<int> t) {
    vertices = std::move(v);
    triangles = std::move(t);
    // A replacement with equal vertex and index counts shows in shapeKey() only through this
    // number.
    ++version_;
}

Collider::ShapeKey MeshCollider::shapeKey() const {
    return {static_cast<float>(version_), static_cast<float>(vertices.size()), static_cast<float>(triangles.size()), 0, 0, 0};
}

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(const glm::vec3& scale) const {
    MeshData data;
    data.vertices.reserve(vertices.size());
    for (const glm::vec3& p : vertices) data.vertices.emplace_back(p.x * scale.x, p.y * scale.y, p.z * scale.z);
    const int count = static_cast<int>(vertices.size());
    // Indices that do not fill a triple are ignored: with 7 entries, i takes 0 and 3 and the last
    // entry is dropped.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
            log::warn("MeshCollider on {}: triangle {} points past the {} vertices; skipped", gameObject().path(), i / 3, count);
            continue;
        }
        data.indices.insert(data.indices.end(), {a, b, c});
    }
    if (data.indices.empty()) {
        // Bullet cannot build a tree of nothing; an empty mesh collides with nothing near the level.
        data.vertices.assign(3, btVector3(0, -1e6f, 0));
        // Spreads the corners so that the triangle has an area.
        data.vertices[1].setX(1);
        data.vertices[2].setZ(1);
        data.indices = {0, 1, 2};
    }
    return std::make_unique<OwnedMesh>(std::move(data));
}

} // namespace iw

/*
 * Checks generated meshes by their geometry instead of against stored vertex data. Three helpers
 * walk the index buffer in steps of three: one tests closure, one sums a signed volume and one
 * compares normals with winding. The shape table runs each mesh through them, and the merge test
 * reuses two of them to catch a part turned inside out. The occlusion tests bake values into the
 * vertices in place, then find a vertex by position and normal to read its value back.
 */
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <tuple>

namespace iw {
namespace {

using Key = std::tuple<int, int, int>;
// Snaps a position to a grid of 0.0001, so 0.5 becomes 5000. Corners that differ only by float
// noise then share a key and can be compared exactly in a map.
Key quantise(const glm::vec3& p) {
    return {static_cast<int>(std::lround(p.x * 1e4)), static_cast<int>(std::lround(p.y * 1e4)), static_cast<int>(std::lround(p.z * 1e4))};
}

// Closed and consistently wound: every directed edge is met once by its reverse.
bool isClosed(const Mesh& m) {
    // Edges are keyed by position, not by index. Flat shading gives each face its own vertices (a
    // box has 24 for 8 corners), so neighbouring faces share no indices and index pairs would
    // never match.
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t i = 0; i < m.indices.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            Key a = quantise(m.vertices[m.indices[i + k]].position);
            Key b = quantise(m.vertices[m.indices[i + (k + 1) % 3]].position);
            ++edges[{a, b}];
        }
    // A directed edge seen twice means two neighbours wind opposite ways; a missing reverse means
    // a hole. A mesh without triangles has no edges and counts as closed.
    for (auto& [e, n] : edges) {
        auto rev = edges.find({e.second, e.first});
        if (n != 1 || rev == edges.end() || rev->second != 1) return false;
    }
    return true;
}

// Positive when the faces wind so that their normals point out.
float signedVolume(const Mesh& m) {
    float v = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                  c = m.vertices[m.indices[i + 2]].position;
        // Each triangle spans a tetrahedron with the origin, whose signed volume is a·(b×c)/6.
        // Over a closed surface the parts outside the solid cancel, so the sum does not depend on
        // where the origin lies. For an open surface the result means little, which is why the
        // table gives planes and quads a volume of -1.
        v += glm::dot(a, glm::cross(b, c)) / 6.0f;
    }
    return v;
}

// Every face normal is unit length and agrees with its triangle's winding.
void expectFlatNormals(const Mesh& m) {
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const Vertex& a = m.vertices[m.indices[i]];
        const Vertex& b = m.vertices[m.indices[i + 1]];
        const Vertex& c = m.vertices[m.indices[i + 2]];
        // Only the first corner's normal is read for each triangle. A failed ASSERT returns from
        // this helper alone, so the calling test carries on.
        ASSERT_NEAR(glm::length(a.normal), 1.0f, 1e-4f);
        glm::vec3 face = glm::normalize(glm::cross(b.position - a.position, c.position - a.position));
        ASSERT_GT(glm::dot(face, a.normal), 0.999f) << "triangle " << i / 3;
    }
}

struct ShapeCase {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    // Zero skips both count checks, as for the capsule.
    size_t vertices;
    size_t triangles;
    bool closed;
    float volume; // < 0: not checked
};

TEST(Mesh, ShapesHaveExpectedCountsUnitNormalsAndClosedOutwardSurfaces) {
    // The outline covers 4×2 + 2×3 = 14 square units, so 3 high gives a volume of 42. Six walls of
    // 4 vertices plus two caps of 4 separate triangles make 48 vertices; 12 wall and 8 cap
    // triangles make 20.
    const std::vector<glm::vec2> lShape = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 5}, {0, 5}};
    const ShapeCase cases[] = {
        {"box", meshes::box(), 24, 12, true, 1.0f},
        {"scaled box", meshes::box({2, 3, 4}), 24, 12, true, 24.0f},
        {"plane", meshes::plane(), 4, 2, false, -1},
        {"quad", meshes::quad(), 4, 2, false, -1},
        {"cylinder", meshes::cylinder(0.5f, 1.0f, 12), 120, 48, true, -1},
        {"cone", meshes::cone(0.5f, 1.0f, 12), 72, 24, true, -1},
        {"sphere", meshes::sphere(0.5f, 12, 8), 360, 168, true, -1},
        {"capsule", meshes::capsule(0.5f, 2.0f, 10), 0, 0, true, -1},
        {"L-shaped block", meshes::extrude(lShape, 3.0f), 6 * 4 + 2 * 4 * 3, 6 * 2 + 2 * 4, true, 14.0f * 3.0f},
        {"L-shaped block walked clockwise", meshes::extrude({lShape.rbegin(), lShape.rend()}, 3.0f), 48, 20, true, 42.0f},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        if (c.vertices) {
            EXPECT_EQ(m.vertices.size(), c.vertices);
            EXPECT_EQ(m.triangleCount(), c.triangles);
        }
        expectFlatNormals(m);
        EXPECT_EQ(isClosed(m), c.closed);
        if (c.closed) {
            EXPECT_GT(signedVolume(m), 0.0f);
        }
        if (c.volume > 0) {
            EXPECT_NEAR(signedVolume(m), c.volume, 1e-3f);
        }
    }
}

TEST(Mesh, RoundShapesApproachTheirTrueVolume) {
    const float pi = 3.14159265f;
    EXPECT_NEAR(signedVolume(*meshes::sphere(1.0f, 32, 24)), 4.0f / 3.0f * pi, 0.1f);
    // A regular 48-gon inscribed in the unit circle has an area of about 3.133, so a prism 2 high
    // holds about 6.265 against the true 6.283, well within the 0.05 allowed.
    EXPECT_NEAR(signedVolume(*meshes::cylinder(1.0f, 2.0f, 48)), 2.0f * pi, 0.05f);
    // A capsule of total height 2 and radius 0.5: a unit-high cylinder and a whole sphere.
    EXPECT_NEAR(signedVolume(*meshes::capsule(0.5f, 2.0f, 32)), pi * 0.25f + 4.0f / 3.0f * pi * 0.125f, 0.05f);
}

TEST(Mesh, UnitShapesAreCentredWithUnitSize) {
    for (const char* name : {"box", "sphere", "cylinder", "cone"}) {
        SCOPED_TRACE(name);
        const Bounds& b = meshes::shape(name)->bounds();
        EXPECT_NEAR(b.center().y, 0.0f, 1e-5f);
        EXPECT_NEAR(b.max.y - b.min.y, 1.0f, 1e-5f);
        EXPECT_NEAR(b.max.x - b.min.x, 1.0f, 0.02f);
    }
    // The capsule stays out of the loop above because its top lies at 1, not at 0.5.
    EXPECT_NEAR(meshes::shape("capsule")->bounds().max.y, 1.0f, 1e-5f);
    EXPECT_EQ(meshes::shape("box"), meshes::shape("box")) << "unit shapes are shared";
    EXPECT_EQ(meshes::shape("teapot"), nullptr);
}

TEST(Mesh, ExtrudedWallsTileInMetres) {
    auto m = meshes::extrude({{0, 0}, {10, 0}, {10, 4}, {0, 4}}, 6.0f);
    float maxU = 0, maxV = 0;
    for (const Vertex& v : m->vertices)
        if (std::abs(v.normal.y) < 0.5f) {
            // Walls have level normals, so the test on normal.y leaves out the caps, whose texture
            // coordinates would otherwise mix into the maxima.
            maxU = std::max(maxU, v.uv.x);
            maxV = std::max(maxV, v.uv.y);
        }
    // 10 + 4 + 10 + 4 = 28: u runs on round the corners. If it restarted at each wall the maximum
    // would be 10.
    EXPECT_FLOAT_EQ(maxU, 28.0f); // the perimeter
    EXPECT_FLOAT_EQ(maxV, 6.0f);
    EXPECT_THROW(meshes::extrude({{0, 0}, {1, 0}}, 1.0f), std::invalid_argument);
}

TEST(Mesh, MergeTransformsPartsAndKeepsMirroredPartsOutward) {
    glm::mat4 right = glm::translate(glm::mat4(1.0f), {3, 0, 0});
    // The scale is applied first, about the box's own centre, and then the move, so this part
    // spans x from -3.5 to -2.5. The negative x scale reverses the winding, which the merge has to
    // undo: the volumes then add up to 1 + 2 = 3, where an uncorrected part would give 1 - 2 = -1.
    glm::mat4 mirrored = glm::scale(glm::translate(glm::mat4(1.0f), {-3, 0, 0}), {-1, 2, 1});
    auto merged = meshes::merge({{meshes::box(), right}, {meshes::box(), mirrored}});
    EXPECT_EQ(merged->vertices.size(), 48u);
    EXPECT_EQ(merged->triangleCount(), 24u);
    expectFlatNormals(*merged);
    EXPECT_NEAR(signedVolume(*merged), 3.0f, 1e-4f);
    EXPECT_NEAR(merged->bounds().min.x, -3.5f, 1e-5f);
    EXPECT_NEAR(merged->bounds().max.x, 3.5f, 1e-5f);
    EXPECT_NEAR(merged->bounds().max.y, 1.0f, 1e-5f);
}

TEST(Mesh, TransformedBoundsContainTheRotatedBox) {
    Bounds b;
    b.add({-1, -1, -1});
    b.add({1, 1, 1});
    glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), {10, 0, 0}), glm::radians(45.0f), {0, 1, 0});
    Bounds t = b.transformed(m);
    // A quarter-turn's half swings the corner at (1, 1) onto the x axis at √2, so the box round
    // the turned box grows to 10 + √2. Height is unchanged by a turn about y.
    EXPECT_NEAR(t.max.x, 10.0f + std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(t.max.y, 1.0f, 1e-4f);
    EXPECT_TRUE(Bounds{}.transformed(m).empty());
}


// A wall 10 m long and 12 m high standing on a 30 m pavement, as the city batches them.
TEST(Occlusion, WallFeetAndThePavementAlongThemComeOutDarkerThanOpenSurfaces) {
    auto wall = meshes::merge({{meshes::box(), glm::translate(glm::mat4(1.0f), {0, 6, 0}) * glm::scale(glm::mat4(1.0f), {10, 12, 2})}});
    auto ground = meshes::merge({{meshes::plane(30, 30), glm::mat4(1.0f)}});
    // The pavement gets a vertex at the wall's foot and one far out, so both can be read.
    ground->vertices.push_back({{0, 0, -1.2f}, {0, 1, 0}, {0, 0}});
    // The added vertices belong to no triangle, so they receive a baked value without changing the
    // surface.
    ground->vertices.push_back({{0, 0, -14.0f}, {0, 1, 0}, {0, 0}});
    meshes::bakeOcclusion({wall.get(), ground.get()}, {wall.get(), ground.get()});

    // Position alone is ambiguous at a corner: (-5, 12, -1) is read below both as the wall's top
    // edge and as the roof, told apart by the normal. A miss records a failure and returns -1,
    // which is also under every lower bound.
    auto find = [](const Mesh& m, glm::vec3 p, glm::vec3 n) {
        for (const Vertex& v : m.vertices)
            if (glm::distance(v.position, p) < 1e-3f && glm::dot(v.normal, n) > 0.99f) return v.occlusion;
        ADD_FAILURE() << "no vertex at " << p.x << "," << p.y << "," << p.z;
        return -1.0f;
    };
    struct Case {
        const char* what;
        const Mesh& mesh;
        glm::vec3 at, normal;
        float lo, hi;
    } cases[] = {
        {"the wall's foot", *wall, {-5, 0, -1}, {0, 0, -1}, 0.45f, 0.8f},
        {"the wall's top edge", *wall, {-5, 12, -1}, {0, 0, -1}, 0.85f, 1.0f},
        {"the roof", *wall, {-5, 12, -1}, {0, 1, 0}, 0.95f, 1.0f},
        {"the pavement at the wall", *ground, {0, 0, -1.2f}, {0, 1, 0}, 0.45f, 0.85f},
        {"the open pavement", *ground, {0, 0, -14.0f}, {0, 1, 0}, 0.95f, 1.0f},
    };
    for (const Case& c : cases) {
        float ao = find(c.mesh, c.at, c.normal);
        EXPECT_GE(ao, c.lo) << c.what;
        EXPECT_LE(ao, c.hi) << c.what;
    }
    // A merge keeps what was baked.
    auto copy = meshes::merge({{wall, glm::mat4(1.0f)}});
    EXPECT_FLOAT_EQ(find(*copy, {-5, 0, -1}, {0, 0, -1}), find(*wall, {-5, 0, -1}, {0, 0, -1}));
}

TEST(Occlusion, NothingToBakeLeavesMeshesAlone) {
    Mesh empty;
    // The null entry must be skipped, not dereferenced, and a mesh without vertices must stay
    // without them.
    meshes::bakeOcclusion({&empty, nullptr}, {&empty});
    EXPECT_TRUE(empty.vertices.empty());
    auto lone = meshes::box();
    meshes::OcclusionBake noGround;
    noGround.ground = false;
    meshes::bakeOcclusion({lone.get()}, {lone.get()}, noGround);
    for (const Vertex& v : lone->vertices) EXPECT_FLOAT_EQ(v.occlusion, 1.0f) << "a lone convex box shades nothing of itself";
}

} // namespace
} // namespace iw

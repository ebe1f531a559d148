#include "game/city/CityPlan.h"
#include "game/city/CityWriter.h"

#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace iw::game {

std::vector<CityRect> subtractRect(const CityRect& r, const CityRect& hole) {
    if (!r.overlaps(hole, 0.0f)) return {r};
    std::vector<CityRect> out;
    auto keep = [&](CityRect c) {
        if (!c.empty()) out.push_back(c);
    };
    keep({r.minX, r.minZ, r.maxX, std::min(r.maxZ, hole.minZ)});                    // below
    keep({r.minX, std::max(r.minZ, hole.maxZ), r.maxX, r.maxZ});                    // above
    float z0 = std::max(r.minZ, hole.minZ), z1 = std::min(r.maxZ, hole.maxZ);
    keep({r.minX, z0, std::min(r.maxX, hole.minX), z1});                            // left
    keep({std::max(r.minX, hole.maxX), z0, r.maxX, z1});                            // right
    return out;
}

int CityPlan::facadeIndex(const Color& c) {
    for (size_t i = 0; i < facadeColors.size(); ++i)
        if (facadeColors[i] == c) return static_cast<int>(i);
    facadeColors.push_back(c);
    return static_cast<int>(facadeColors.size() - 1);
}

// ---- frames and the writer's small pieces ----

glm::vec3 CityFrame::point(glm::vec3 l) const {
    switch (yaw) {
    case 90: return origin + glm::vec3(l.z, l.y, -l.x);
    case 180: return origin + glm::vec3(-l.x, l.y, -l.z);
    case 270: return origin + glm::vec3(-l.z, l.y, l.x);
    default: return origin + l;
    }
}

glm::vec3 CityFrame::extent(glm::vec3 s) const { return yaw == 90 || yaw == 270 ? glm::vec3(s.z, s.y, s.x) : s; }

CityRect CityFrame::rect(glm::vec2 c, glm::vec2 s) const {
    glm::vec3 p = point({c.x, 0, c.y});
    glm::vec3 e = extent({s.x, 0, s.y}) * 0.5f;
    return {p.x - e.x, p.z - e.z, p.x + e.x, p.z + e.z};
}

CityPart& CityWriter::part(CityShape shape, CityLook look, glm::vec3 center, glm::vec3 size, Color c, glm::vec3 euler) {
    CityPart p;
    p.shape = shape;
    p.look = look;
    p.center = center;
    p.size = size;
    p.color = c;
    p.euler = euler;
    p.castShadows = look == CityLook::Flat || look == CityLook::Facade;
    plan.parts.push_back(p);
    return plan.parts.back();
}

void CityWriter::collider(const std::string& group, glm::vec3 center, glm::vec3 size, bool trigger) {
    CityCollider c;
    c.group = group;
    c.center = center;
    c.size = size;
    c.trigger = trigger;
    plan.colliders.push_back(c);
}

CityPart& CityWriter::local(const CityFrame& f, CityShape shape, CityLook look, glm::vec3 center, glm::vec3 size, Color c,
                            glm::vec3 euler) {
    return part(shape, look, f.point(center), size, c, euler + glm::vec3(0, static_cast<float>(f.yaw), 0));
}

CityPart& CityWriter::localBox(const CityFrame& f, glm::vec3 center, glm::vec3 size, Color c, bool solid) {
    if (solid) localCollider(f, center, size);
    return local(f, CityShape::Box, CityLook::Flat, center, size, c);
}

void CityWriter::localCollider(const CityFrame& f, glm::vec3 center, glm::vec3 size) {
    collider("Buildings", f.point(center), f.extent(size));
}

namespace {
float snap3(float v) { return std::max(3.0f, std::floor(v / 3.0f) * 3.0f); }

// A footprint shrunk to whole 3 m bays, so windows end at the corners.
CityRect snapFootprint(const CityRect& r) {
    float w = snap3(r.width()), d = snap3(r.depth());
    glm::vec2 c = r.center();
    return {c.x - w / 2, c.y - d / 2, c.x + w / 2, c.y + d / 2};
}
} // namespace

void CityWriter::building(const std::string& name, const CityRect& foot, float height, Color facade, Color roof,
                          CityRandom& rng, bool allowSetback) {
    const glm::vec2 c = foot.center();
    const float w = foot.width(), d = foot.depth();
    plan.facadeIndex(facade);
    auto block = [&](float x0, float z0, float x1, float z1, float y0, float y1) {
        part(CityShape::Walls, CityLook::Facade, {(x0 + x1) / 2, (y0 + y1 - 0.4f) / 2, (z0 + z1) / 2},
             {x1 - x0, y1 - y0 - 0.4f, z1 - z0}, facade);
        boxBetween({x0 - 0.3f, y1 - 0.4f, z0 - 0.3f}, {x1 + 0.3f, y1, z1 + 0.3f}, roof);
        colliderBetween("Buildings", {x0, y0, z0}, {x1, y1, z1});
    };
    float top = height;
    bool setback = allowSetback && height >= 24 && w >= 15 && d >= 15 && rng.chance(0.35f);
    if (setback) {
        float lower = snap3(height * rng.range(0.5f, 0.7f));
        block(foot.minX, foot.minZ, foot.maxX, foot.maxZ, 0, lower);
        block(foot.minX + 3, foot.minZ + 3, foot.maxX - 3, foot.maxZ - 3, lower - 0.4f, height);
    } else {
        block(foot.minX, foot.minZ, foot.maxX, foot.maxZ, 0, height);
    }
    // Plinth and, on some, a canopy over the ground floor's shop fronts.
    boxBetween({foot.minX - 0.15f, 0, foot.minZ - 0.15f}, {foot.maxX + 0.15f, 0.6f, foot.maxZ + 0.15f}, shade(facade, 0.72f));
    if (rng.chance(0.5f))
        boxBetween({foot.minX - 0.9f, 3.0f, foot.minZ - 0.9f}, {foot.maxX + 0.9f, 3.3f, foot.maxZ + 0.9f}, shade(roof, 1.1f));
    // Roof gear on the top, kept off the edges.
    if (w >= 12 && d >= 12) {
        float inner = setback ? 4.5f : 1.5f;
        float rx0 = foot.minX + inner + 1.5f, rx1 = foot.maxX - inner - 1.5f;
        float rz0 = foot.minZ + inner + 1.5f, rz1 = foot.maxZ - inner - 1.5f;
        int gear = 1 + rng.below(3);
        for (int i = 0; i < gear; ++i) {
            glm::vec3 at{rng.range(rx0, rx1), top, rng.range(rz0, rz1)};
            switch (rng.below(3)) {
            case 0: box(at + glm::vec3(0, 0.6f, 0), {2.2f, 1.2f, 1.6f}, {0.70f, 0.72f, 0.75f}); break;
            case 1: part(CityShape::Cylinder, CityLook::Flat, at + glm::vec3(0, 1.2f, 0), {2.0f, 2.4f, 2.0f}, {0.80f, 0.78f, 0.72f}).segments = 8; break;
            default: box(at + glm::vec3(0, 1.3f, 0), {3.0f, 2.6f, 3.0f}, shade(facade, 0.85f)); break;
            }
        }
    }
    plan.buildings.push_back({name, foot, height});
    (void)c;
}

void CityWriter::house(const CityRect& foot, Color facade, Color roof, CityRandom& rng) {
    const float wall = 6.0f;
    plan.facadeIndex(facade);
    glm::vec2 c = foot.center();
    part(CityShape::Walls, CityLook::Facade, {c.x, wall / 2, c.y}, {foot.width(), wall, foot.depth()}, facade);
    bool ridgeAlongZ = foot.depth() >= foot.width();
    glm::vec3 roofSize = ridgeAlongZ ? glm::vec3(foot.width() + 0.8f, 3.0f, foot.depth() + 0.8f)
                                     : glm::vec3(foot.depth() + 0.8f, 3.0f, foot.width() + 0.8f);
    part(CityShape::Gable, CityLook::Flat, {c.x, wall + 1.5f, c.y}, roofSize, roof, {0, ridgeAlongZ ? 0.0f : 90.0f, 0});
    boxBetween({foot.minX - 0.1f, 0, foot.minZ - 0.1f}, {foot.maxX + 0.1f, 0.5f, foot.maxZ + 0.1f}, shade(facade, 0.7f));
    if (rng.chance(0.6f)) {
        // A chimney on one side of the ridge.
        float side = rng.chance(0.5f) ? -1.0f : 1.0f;
        glm::vec3 at = ridgeAlongZ ? glm::vec3(c.x + side * foot.width() * 0.2f, wall + 2.6f, c.y + foot.depth() * 0.25f)
                                   : glm::vec3(c.x + foot.width() * 0.25f, wall + 2.6f, c.y + side * foot.depth() * 0.2f);
        box(at, {0.8f, 2.0f, 0.8f}, shade(roof, 0.8f));
    }
    colliderBetween("Buildings", {foot.minX, 0, foot.minZ}, {foot.maxX, wall + 3.0f, foot.maxZ});
    plan.buildings.push_back({"House", foot, wall + 3.0f});
}

void CityWriter::shed(const CityRect& foot, float height, Color wall, Color roof, CityRandom& rng) {
    glm::vec2 c = foot.center();
    part(CityShape::Walls, CityLook::Flat, {c.x, height / 2, c.y}, {foot.width(), height, foot.depth()}, wall);
    // Low pitched roof over the long side, resting on the walls.
    bool alongZ = foot.depth() >= foot.width();
    glm::vec3 roofSize = alongZ ? glm::vec3(foot.width() + 0.6f, 2.0f, foot.depth() + 0.6f)
                                : glm::vec3(foot.depth() + 0.6f, 2.0f, foot.width() + 0.6f);
    part(CityShape::Gable, CityLook::Flat, {c.x, height + 1.0f, c.y}, roofSize, roof, {0, alongZ ? 0.0f : 90.0f, 0});
    // A box closes the top of the walls under the gable's open ends.
    boxBetween({foot.minX, height - 0.2f, foot.minZ}, {foot.maxX, height, foot.maxZ}, shade(wall, 0.8f));
    // Roll-up doors on the long faces.
    int doors = 1 + rng.below(2);
    for (int i = 0; i < doors; ++i) {
        float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(doors);
        if (alongZ)
            boxBetween({foot.maxX, 0, foot.minZ + foot.depth() * t - 2.5f}, {foot.maxX + 0.15f, 4.5f, foot.minZ + foot.depth() * t + 2.5f},
                       {0.55f, 0.57f, 0.60f});
        else
            boxBetween({foot.minX + foot.width() * t - 2.5f, 0, foot.minZ - 0.15f}, {foot.minX + foot.width() * t + 2.5f, 4.5f, foot.minZ},
                       {0.55f, 0.57f, 0.60f});
    }
    colliderBetween("Buildings", {foot.minX, 0, foot.minZ}, {foot.maxX, height + 2.0f, foot.maxZ});
    plan.buildings.push_back({"Shed", foot, height + 2.0f});
}

void CityWriter::lawn(const CityRect& r, float top) {
    glm::vec2 c = r.center();
    const float base = 0.15f;
    part(CityShape::Walls, CityLook::Flat, {c.x, (base + top) / 2, c.y}, {r.width(), top - base, r.depth()}, cityColors::kerb);
    part(CityShape::Quad, CityLook::Grass, {c.x, top, c.y}, {r.width(), 0, r.depth()}, Color::white());
}

void CityWriter::tree(glm::vec3 base, float s, CityRandom& rng) {
    static constexpr Color leaves[] = {{0.36f, 0.62f, 0.32f}, {0.30f, 0.55f, 0.30f}, {0.45f, 0.66f, 0.30f}, {0.26f, 0.50f, 0.32f}};
    Color leaf = leaves[rng.below(4)];
    part(CityShape::Cylinder, CityLook::Flat, base + glm::vec3(0, 1.1f * s, 0), glm::vec3(0.35f, 2.2f, 0.35f) * s, cityColors::trunk).segments = 5;
    if (rng.chance(0.7f))
        part(CityShape::Sphere, CityLook::Flat, base + glm::vec3(0, 3.4f * s, 0), glm::vec3(3.2f, 3.0f, 3.2f) * s, leaf).segments = 6;
    else
        part(CityShape::Cone, CityLook::Flat, base + glm::vec3(0, 3.8f * s, 0), glm::vec3(2.8f, 4.4f, 2.8f) * s, shade(leaf, 0.85f)).segments = 6;
    ++plan.treeCount;
}

void CityWriter::lamp(glm::vec3 base, glm::vec3 toward) {
    toward = glm::normalize(toward);
    box(base + glm::vec3(0, 3.0f, 0), {0.18f, 6.0f, 0.18f}, cityColors::dark);
    glm::vec3 arm = base + toward * 0.8f + glm::vec3(0, 5.9f, 0);
    glm::vec3 armSize = std::abs(toward.x) > 0.5f ? glm::vec3(1.6f, 0.12f, 0.12f) : glm::vec3(0.12f, 0.12f, 1.6f);
    box(arm, armSize, cityColors::dark);
    glm::vec3 headSize = std::abs(toward.x) > 0.5f ? glm::vec3(0.7f, 0.16f, 0.34f) : glm::vec3(0.34f, 0.16f, 0.7f);
    box(base + toward * 1.5f + glm::vec3(0, 5.8f, 0), headSize, cityColors::lampHead);
    ++plan.lampCount;
}

void CityWriter::car(glm::vec3 c, float yaw, Color body, bool solid) {
    CityFrame f{c, static_cast<int>(yaw)};
    local(f, CityShape::Box, CityLook::Flat, {0, 0.72f, 0}, {1.9f, 0.75f, 4.2f}, body);
    local(f, CityShape::Box, CityLook::Flat, {0, 1.40f, -0.2f}, {1.7f, 0.62f, 2.2f}, cityColors::glass);
    for (float x : {-0.82f, 0.82f})
        for (float z : {-1.3f, 1.3f})
            local(f, CityShape::Cylinder, CityLook::Flat, {x, 0.36f, z}, {0.72f, 0.3f, 0.72f}, cityColors::dark, {0, 0, 90}).segments = 6;
    if (solid) collider("Props", c + glm::vec3(0, 0.85f, 0), f.extent({1.9f, 1.7f, 4.2f}));
    ++plan.carCount;
}

void CityWriter::bench(glm::vec3 c, float yaw) {
    CityFrame f{c, static_cast<int>(yaw)};
    local(f, CityShape::Box, CityLook::Flat, {0, 0.45f, 0}, {1.8f, 0.1f, 0.5f}, {0.55f, 0.38f, 0.25f});
    local(f, CityShape::Box, CityLook::Flat, {0, 0.75f, -0.22f}, {1.8f, 0.5f, 0.08f}, {0.55f, 0.38f, 0.25f});
    for (float x : {-0.75f, 0.75f}) local(f, CityShape::Box, CityLook::Flat, {x, 0.2f, 0}, {0.1f, 0.4f, 0.45f}, cityColors::dark);
}

// ---- the city ----

namespace {

float pitchUp(float rise, float run) {
    float a = glm::degrees(std::atan2(rise, run));
    glm::vec3 f = Transform::quatFromEuler({a, 0, 0}) * glm::vec3(0, 0, 1);
    return f.y >= 0 ? a : -a;
}

class Planner {
public:
    explicit Planner(const CityLayout& l) : L(l), w(plan, l) {
        W = L.grid.roadWidth;
        P = L.grid.pavementWidth;
        R = L.ringDistance;
        E = L.groundExtent;
        riverBand = {-1e6f, L.river.south, 1e6f, L.river.north};
    }

    CityPlan run() {
        gridLines();
        for (const CityLandmark& l : L.landmarks) {
            CityFrame f{l.position, l.facing};
            // Points and the bridge sit on roads; they reserve no ground.
            if (l.kind != "point" && l.kind != "bridge") landmarkRects.push_back(f.rect({0, 0}, {l.size.x, l.size.z}));
            CityAnchor a{l.name, l.position, static_cast<float>(l.facing), writeLandmark(w, l)};
            for (auto& [name, p] : l.points) {
                auto it = std::find_if(a.points.begin(), a.points.end(), [&](auto& q) { return q.first == name; });
                if (it != a.points.end()) it->second = p;
                else a.points.emplace_back(name, p);
            }
            plan.anchors.push_back(std::move(a));
        }
        roads();
        blocks();
        waterAndGround();
        return std::move(plan);
    }

private:
    void gridLines() {
        xs.push_back(-R);
        for (float x = L.grid.min; x <= L.grid.max + 0.01f; x += L.grid.spacing) xs.push_back(x);
        xs.push_back(R);
        for (float z : xs)
            // A street along the river would run in the water: the river takes its place.
            if (!(z + W / 2 > L.river.south - 4 && z - W / 2 < L.river.north + 4)) zs.push_back(z);
    }

    bool inner(float v) const { return std::abs(v) < R - 1; }

    // A stretch of road along z (alongX false) or x, from s0 to s1 on the line at `line`.
    void roadPiece(float line, float s0, float s1, bool alongX) {
        if (s1 - s0 < 0.01f) return;
        float mid = (s0 + s1) / 2, len = s1 - s0;
        glm::vec3 c = alongX ? glm::vec3(mid, 0, line) : glm::vec3(line, 0, mid);
        CityPart& p = w.part(CityShape::Quad, CityLook::Road, c, {W, 0, len}, Color::white(), {0, alongX ? 90.0f : 0.0f, 0});
        p.castShadows = false;
        plan.roads.push_back(rectOf(line, s0, s1, alongX));
    }
    CityRect rectOf(float line, float s0, float s1, bool alongX) const {
        return alongX ? CityRect{s0, line - W / 2, s1, line + W / 2} : CityRect{line - W / 2, s0, line + W / 2, s1};
    }
    // A flat piece of road surface in one colour (junctions, crossing stripes).
    void flatPiece(const CityRect& r, Color c) {
        glm::vec2 m = r.center();
        w.part(CityShape::Quad, CityLook::Flat, {m.x, 0, m.y}, {r.width(), 0, r.depth()}, c).castShadows = false;
    }
    // Zebra stripes across the road in [s0, s0 + 4] (dir +1) or [s0 - 4, s0] (dir -1).
    void crossing(float line, float s0, float dir, bool alongX) {
        auto across = [&](float a0, float a1, float b0, float b1, Color c) {
            // a: along the road, b: across it.
            float lo = std::min(a0, a1), hi = std::max(a0, a1);
            flatPiece(alongX ? CityRect{lo, b0, hi, b1} : CityRect{b0, lo, b1, hi}, c);
        };
        float b0 = line - W / 2;
        across(s0, s0 + dir * 0.5f, b0, b0 + W, cityColors::asphalt);
        across(s0 + dir * 3.5f, s0 + dir * 4.0f, b0, b0 + W, cityColors::asphalt);
        int stripes = static_cast<int>(W / 1.0f);
        float step = W / static_cast<float>(stripes);
        for (int i = 0; i < stripes; ++i) {
            bool white = i % 2 == 1 && i != stripes - 1;
            across(s0 + dir * 0.5f, s0 + dir * 3.5f, b0 + step * static_cast<float>(i), b0 + step * static_cast<float>(i + 1),
                   white ? cityColors::marking : cityColors::asphalt);
        }
        plan.roads.push_back(rectOf(line, std::min(s0, s0 + dir * 4), std::max(s0, s0 + dir * 4), alongX));
    }

    // A flat street between two junctions, with crossings at inner junctions and parked cars.
    void street(float line, float s0, float s1, bool alongX, bool crossStart, bool crossEnd, bool parking, int salt) {
        float a = s0, b = s1;
        if (crossStart && b - a > 12) {
            crossing(line, a, 1, alongX);
            a += 4;
        }
        if (crossEnd && b - a > 12) {
            crossing(line, b, -1, alongX);
            b -= 4;
        }
        roadPiece(line, a, b, alongX);
        if (!parking) return;
        CityRandom rng(L.seed, static_cast<int>(line), static_cast<int>(s0), salt);
        for (float side : {-1.0f, 1.0f})
            for (float t = a + 6; t < b - 6; t += 6.5f) {
                if (!rng.chance(L.streets.parkedCarChance)) continue;
                float lateral = line + side * (W / 2 - 1.5f);
                glm::vec3 c = alongX ? glm::vec3(t, 0, lateral) : glm::vec3(lateral, 0, t);
                float yaw = alongX ? (side < 0 ? 90.0f : 270.0f) : (side > 0 ? 0.0f : 180.0f);
                const auto& colors = L.streets.carColors;
                w.car(c, yaw, colors[static_cast<size_t>(rng.below(static_cast<int>(colors.size())))]);
                t += 1.5f;
            }
    }

    void bridge(float x, float rampFrom, float rampTo, bool rising) {
        const float D = L.river.bridgeDeck, ramp = L.river.rampLength;
        const float len = std::sqrt(ramp * ramp + D * D);
        const float zc = (rampFrom + rampTo) / 2;
        float pitch = pitchUp(D, ramp);
        glm::vec3 euler{pitch, rising ? 0.0f : 180.0f, 0};
        glm::quat q = Transform::quatFromEuler(euler);
        glm::vec3 up = q * glm::vec3(0, 1, 0);
        glm::vec3 centre{x, D / 2, zc};
        w.part(CityShape::Quad, CityLook::Road, centre, {W, 0, len}, Color::white(), euler).castShadows = false;
        w.part(CityShape::Wedge, CityLook::Flat, {x, D / 2 - 0.12f, zc}, {W + 3, D, ramp}, cityColors::concrete, {0, euler.y, 0});
        for (float s : {-1.0f, 1.0f}) {
            w.part(CityShape::Box, CityLook::Flat, centre + glm::vec3(s * (W / 2 + 0.75f), 0, 0) + up * 0.03f, {1.5f, 0.3f, len},
                   cityColors::kerb, euler);
            w.part(CityShape::Box, CityLook::Flat, centre + glm::vec3(s * (W / 2 + 1.42f), 0, 0) + up * 0.68f, {0.16f, 1.0f, len},
                   {0.82f, 0.48f, 0.36f}, euler);
        }
        CityCollider c;
        c.group = "Roads";
        c.center = centre - up * 0.3f + up * 0.03f;
        c.size = {W + 3, 0.6f, len};
        c.euler = euler;
        plan.colliders.push_back(c);
        plan.roads.push_back({x - W / 2, std::min(rampFrom, rampTo), x + W / 2, std::max(rampFrom, rampTo)});
    }

    void deck(float x) {
        const float D = L.river.bridgeDeck, s = L.river.south, n = L.river.north;
        const float zc = (s + n) / 2, len = n - s;
        w.part(CityShape::Quad, CityLook::Road, {x, D, zc}, {W, 0, len}, Color::white()).castShadows = false;
        w.boxBetween({x - W / 2 - 1.5f, D - 1.0f, s}, {x + W / 2 + 1.5f, D - 0.12f, n}, cityColors::concrete);
        for (float side : {-1.0f, 1.0f}) {
            float edge = x + side * (W / 2 + 0.75f);
            w.box({edge, D + 0.03f, zc}, {1.5f, 0.3f, len}, cityColors::kerb);
            w.box({x + side * (W / 2 + 1.42f), D + 0.68f, zc}, {0.16f, 1.0f, len}, {0.82f, 0.48f, 0.36f});
        }
        for (float t : {1.0f / 3.0f, 2.0f / 3.0f}) {
            float z = s + len * t;
            w.boxBetween({x - W / 2 + 1, L.river.bedLevel, z - 1}, {x + W / 2 - 1, D - 1.0f, z + 1}, cityColors::stone);
        }
        w.colliderBetween("Roads", {x - W / 2 - 1.5f, D - 1.0f, s}, {x + W / 2 + 1.5f, D + 0.03f, n});
        plan.roads.push_back({x - W / 2, s, x + W / 2, n});
    }

    void roads() {
        const float s = L.river.south, n = L.river.north, ramp = L.river.rampLength;
        // Streets along z, one per x line, broken by junctions and, over the river, by a bridge.
        for (float x : xs) {
            for (size_t j = 0; j + 1 < zs.size(); ++j) {
                float a = zs[j] + W / 2, b = zs[j + 1] - W / 2;
                bool ca = inner(x) && inner(zs[j]), cb = inner(x) && inner(zs[j + 1]);
                if (a < s && b > n) {
                    street(x, a, s - ramp, false, ca, false, false, 1);
                    bridge(x, s - ramp, s, true);
                    deck(x);
                    bridge(x, n + ramp, n, false);
                    street(x, n + ramp, b, false, false, cb, false, 2);
                } else {
                    street(x, a, b, false, ca, cb, inner(x), 3);
                }
            }
            // One collider a line; the bridge carries its own.
            float lo = -R - W / 2, hi = R + W / 2;
            auto roadBox = [&](float z0, float z1) { w.colliderBetween("Roads", {x - W / 2, -0.5f, z0}, {x + W / 2, 0.03f, z1}); };
            if (lo < s && hi > n) {
                roadBox(lo, s - ramp);
                roadBox(n + ramp, hi);
            } else {
                roadBox(lo, hi);
            }
        }
        for (float z : zs) {
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                float a = xs[i] + W / 2, b = xs[i + 1] - W / 2;
                street(z, a, b, true, inner(z) && inner(xs[i]), inner(z) && inner(xs[i + 1]), inner(z), 4);
            }
            w.colliderBetween("Roads", {-R - W / 2, -0.5f, z - W / 2}, {R + W / 2, 0.03f, z + W / 2});
        }
        for (float x : xs)
            for (float z : zs) {
                CityRect j{x - W / 2, z - W / 2, x + W / 2, z + W / 2};
                flatPiece(j, cityColors::asphalt);
                plan.roads.push_back(j);
            }
    }

    const CityDistrict* districtAt(glm::vec2 p) const {
        const CityDistrict* found = nullptr;
        for (const CityDistrict& d : L.districts)
            if (p.x >= d.area.x && p.x <= d.area.z && p.y >= d.area.y && p.y <= d.area.w) found = &d;
        return found;
    }

    bool nearLandmark(const CityRect& r, float margin) const {
        for (const CityRect& l : landmarkRects)
            if (r.overlaps(l.inset(-margin))) return true;
        return false;
    }
    bool nearLandmark(glm::vec2 p, float margin) const { return nearLandmark(CityRect{p.x, p.y, p.x, p.y}, margin); }

    void blocks() {
        for (size_t i = 0; i + 1 < xs.size(); ++i)
            for (size_t j = 0; j + 1 < zs.size(); ++j) {
                CityRect cell{xs[i] + W / 2, zs[j] + W / 2, xs[i + 1] - W / 2, zs[j + 1] - W / 2};
                int k = 0;
                for (const CityRect& part : subtractRect(cell, riverBand)) block(part, static_cast<int>(i), static_cast<int>(j) * 4 + k++);
            }
    }

    void block(const CityRect& pad, int bi, int bj) {
        glm::vec2 c = pad.center();
        const float top = 0.15f;
        w.part(CityShape::Walls, CityLook::Flat, {c.x, top / 2, c.y}, {pad.width(), top, pad.depth()}, cityColors::kerb);
        w.part(CityShape::Quad, CityLook::Pavement, {c.x, top, c.y}, {pad.width(), 0, pad.depth()}, Color::white());
        w.colliderBetween("Pavements", {pad.minX, -0.5f, pad.minZ}, {pad.maxX, top, pad.maxZ});

        const CityDistrict* d = districtAt(c);
        CityRandom rng(L.seed, bi, bj, 7);
        streetFurniture(pad, d, rng);
        CityRect lot = pad.inset(P);
        if (lot.empty() || lot.width() < 6 || lot.depth() < 6) return;
        if (!d || d->style == DistrictStyle::Park || std::min(lot.width(), lot.depth()) < 18) {
            if (!nearLandmark(lot, 1)) pocketPark(lot, rng, 0.08f);
            else fillAround(lot, rng);
            return;
        }
        float target = d->style == DistrictStyle::Houses ? 15.0f : d->style == DistrictStyle::Apartments ? 20.0f : 30.0f;
        int nx = std::max(1, static_cast<int>(std::round(lot.width() / target)));
        int nz = std::max(1, static_cast<int>(std::round(lot.depth() / target)));
        if (d->style == DistrictStyle::Offices && nx * nz > 1 && !nearLandmark(lot, 2) && rng.chance(0.2f)) nx = nz = 1;
        float sw = lot.width() / static_cast<float>(nx), sd = lot.depth() / static_cast<float>(nz);
        for (int a = 0; a < nx; ++a)
            for (int b = 0; b < nz; ++b) {
                CityRect sub{lot.minX + sw * static_cast<float>(a), lot.minZ + sd * static_cast<float>(b),
                             lot.minX + sw * static_cast<float>(a + 1), lot.minZ + sd * static_cast<float>(b + 1)};
                if (nearLandmark(sub, 2)) continue;
                if (!rng.chance(d->density)) {
                    pocketPark(sub.inset(1.0f), rng, 0.02f);
                    continue;
                }
                Color facade = d->palette[static_cast<size_t>(rng.below(static_cast<int>(d->palette.size())))];
                float h = d->height.x + (d->height.y - d->height.x) * std::pow(rng.unit(), 1.4f);
                switch (d->style) {
                case DistrictStyle::Houses: {
                    w.lawn(sub.inset(0.6f), 0.25f);
                    float hw = rng.chance(0.5f) ? 9.0f : 12.0f, hd = rng.chance(0.5f) ? 9.0f : 12.0f;
                    hw = std::min(hw, snap3(sub.width() - 4)), hd = std::min(hd, snap3(sub.depth() - 4));
                    glm::vec2 m = sub.center();
                    w.house({m.x - hw / 2, m.y - hd / 2, m.x + hw / 2, m.y + hd / 2}, facade, d->roof, rng);
                    if (rng.chance(0.7f)) w.tree({sub.minX + 2.2f, 0.25f, sub.minZ + 2.2f}, rng.range(0.7f, 0.9f), rng);
                    break;
                }
                case DistrictStyle::Industrial:
                    w.shed(snapFootprint(sub.inset(2.0f)), snap3(h), facade, d->roof, rng);
                    break;
                default:
                    w.building("Building", snapFootprint(sub.inset(1.5f)), snap3(h), facade, d->roof, rng);
                    break;
                }
            }
    }

    // A lot left open: lawn with trees, or a paved plaza with a tree or two.
    void pocketPark(const CityRect& r, CityRandom& rng, float benches) {
        if (r.width() < 4 || r.depth() < 4) return;
        w.lawn(r);
        int n = std::max(1, static_cast<int>(r.width() * r.depth() / 120.0f));
        for (int i = 0; i < n; ++i) {
            glm::vec3 p{rng.range(r.minX + 2, r.maxX - 2), 0.3f, rng.range(r.minZ + 2, r.maxZ - 2)};
            w.tree(p, rng.range(0.8f, 1.2f), rng);
        }
        if (rng.chance(benches * 10)) w.bench({r.center().x, 0.3f, r.minZ + 1.0f}, 0);
    }

    // Lawn on the parts of a lot that a landmark leaves free.
    void fillAround(const CityRect& lot, CityRandom& rng) {
        std::vector<CityRect> free{lot};
        for (const CityRect& l : landmarkRects) {
            std::vector<CityRect> next;
            for (const CityRect& f : free)
                for (const CityRect& piece : subtractRect(f, l.inset(-2))) next.push_back(piece);
            free = std::move(next);
        }
        for (const CityRect& f : free)
            if (f.width() >= 6 && f.depth() >= 6) pocketPark(f, rng, 0);
    }

    void streetFurniture(const CityRect& pad, const CityDistrict* d, CityRandom& rng) {
        bool trees = !d || d->streetTrees;
        struct Edge {
            glm::vec2 a, b, in;
        };
        Edge edges[] = {{{pad.minX, pad.minZ}, {pad.maxX, pad.minZ}, {0, 1}},
                        {{pad.minX, pad.maxZ}, {pad.maxX, pad.maxZ}, {0, -1}},
                        {{pad.minX, pad.minZ}, {pad.minX, pad.maxZ}, {1, 0}},
                        {{pad.maxX, pad.minZ}, {pad.maxX, pad.maxZ}, {-1, 0}}};
        for (const Edge& e : edges) {
            // Quays along the river get no street furniture.
            if (e.a.y == e.b.y && (std::abs(e.a.y - L.river.south) < 0.01f || std::abs(e.a.y - L.river.north) < 0.01f)) continue;
            glm::vec2 dir = e.b - e.a;
            float len = glm::length(dir);
            dir /= len;
            std::vector<float> lamps;
            float ls = L.streets.lightSpacing;
            for (float t = std::fmod(len, ls) / 2 + ls / 2; t < len - 5; t += ls) {
                if (t < 5) continue;
                glm::vec2 p = e.a + dir * t + e.in * 0.6f;
                if (nearLandmark(p, 0.3f)) continue;
                w.lamp({p.x, 0.15f, p.y}, {-e.in.x, 0, -e.in.y});
                lamps.push_back(t);
            }
            if (!trees) continue;
            float ts = L.streets.treeSpacing;
            for (float t = std::fmod(len, ts) / 2 + 4; t < len - 8; t += ts) {
                if (t < 8) continue;
                if (std::any_of(lamps.begin(), lamps.end(), [&](float l) { return std::abs(l - t) < 4; })) continue;
                glm::vec2 p = e.a + dir * t + e.in * 1.4f;
                if (nearLandmark(p, 0.5f)) continue;
                w.tree({p.x, 0.15f, p.y}, rng.range(0.75f, 0.95f), rng);
            }
        }
    }

    // Rectangles of at most `tile` metres, so batches stay small enough to cull.
    static std::vector<CityRect> tiles(const CityRect& r, float tile) {
        std::vector<CityRect> out;
        int nx = std::max(1, static_cast<int>(std::ceil(r.width() / tile)));
        int nz = std::max(1, static_cast<int>(std::ceil(r.depth() / tile)));
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < nz; ++j)
                out.push_back({r.minX + r.width() * static_cast<float>(i) / static_cast<float>(nx),
                               r.minZ + r.depth() * static_cast<float>(j) / static_cast<float>(nz),
                               r.minX + r.width() * static_cast<float>(i + 1) / static_cast<float>(nx),
                               r.minZ + r.depth() * static_cast<float>(j + 1) / static_cast<float>(nz)});
        return out;
    }

    void surface(const CityRect& r, float y, CityLook look, Color c) {
        for (const CityRect& t : tiles(r, 240)) {
            glm::vec2 m = t.center();
            w.part(CityShape::Quad, look, {m.x, y, m.y}, {t.width(), 0, t.depth()}, c).castShadows = false;
        }
    }

    void waterAndGround() {
        const float s = L.river.south, n = L.river.north, coast = L.sea.coast, edge = R + W / 2;
        // River: water, quay walls inside its banks, bed and a trigger volume.
        CityRect river{coast, s, E, n};
        surface(river, L.river.waterLevel, CityLook::Water, Color::white());
        for (const CityRect& t : tiles(river, 240)) {
            w.boxBetween({t.minX, L.river.bedLevel, s}, {t.maxX, 0.15f, s + 0.8f}, cityColors::stone);
            w.boxBetween({t.minX, L.river.bedLevel, n - 0.8f}, {t.maxX, 0.15f, n}, cityColors::stone);
        }
        w.colliderBetween("Ground", {coast, L.river.bedLevel, s}, {E, 0.15f, s + 0.8f});
        w.colliderBetween("Ground", {coast, L.river.bedLevel, n - 0.8f}, {E, 0.15f, n});
        w.colliderBetween("Ground", {coast, L.river.bedLevel - 2, s}, {E, L.river.bedLevel, n});
        w.collider("Water", {(coast + E) / 2, (L.river.bedLevel + L.river.waterLevel) / 2, (s + n) / 2},
                   {E - coast, L.river.waterLevel - L.river.bedLevel, n - s}, true);

        // Sea to the west, behind a sea wall that leaves the river's mouth open.
        CityRect sea{-E, -E, coast, E};
        surface(sea, L.sea.waterLevel, CityLook::Water, Color::white());
        for (const CityRect& wall : {CityRect{coast - 0.8f, -E, coast, s}, CityRect{coast - 0.8f, n, coast, E}})
            for (const CityRect& t : tiles(wall, 240)) {
                w.boxBetween({t.minX, L.sea.bedLevel, t.minZ}, {t.maxX, 0.15f, t.maxZ}, cityColors::stone);
                w.colliderBetween("Ground", {t.minX, L.sea.bedLevel, t.minZ}, {t.maxX, 0.15f, t.maxZ});
            }
        w.colliderBetween("Ground", {-E, L.sea.bedLevel - 2, -E}, {coast, L.sea.bedLevel, E});
        w.collider("Water", {(coast - E) / 2, (L.sea.bedLevel + L.sea.waterLevel) / 2, 0},
                   {E + coast, L.sea.waterLevel - L.sea.bedLevel, 2 * E}, true);

        // Land outside the ring road: grass, sand by the sea, the landmarks' own patches.
        std::vector<CityRect> land{{coast, -E, E, E}};
        std::vector<CityRect> holes{{-edge, -edge, edge, edge}, river};
        for (auto& [r, c] : w.groundPatches) holes.push_back(r);
        for (const CityRect& h : holes) {
            std::vector<CityRect> next;
            for (const CityRect& r : land)
                for (const CityRect& piece : subtractRect(r, h)) next.push_back(piece);
            land = std::move(next);
        }
        for (const CityRect& r : land) {
            if (r.maxX <= -edge + 0.01f) surface(r, 0, CityLook::Flat, cityColors::sand);
            else surface(r, 0, CityLook::Grass, Color::white());
        }
        for (auto& [r, c] : w.groundPatches) surface(r, 0, CityLook::Flat, c);
        w.colliderBetween("Ground", {coast, -2, -E}, {E, 0, s});
        w.colliderBetween("Ground", {coast, -2, n}, {E, 0, E});
    }

    const CityLayout& L;
    CityPlan plan;
    CityWriter w;
    float W, P, R, E;
    CityRect riverBand;
    std::vector<float> xs, zs;
    std::vector<CityRect> landmarkRects;
};

} // namespace

CityPlan planCity(const CityLayout& layout) { return Planner(layout).run(); }

} // namespace iw::game

/*
 * Builds the parts, colliders, footprints and ground patches of one landmark and returns its named
 * points. writeLandmark wraps the writer and the landmark in a Ctx and picks a builder by the kind
 * string. The builder works in the landmark's own frame, with the origin in the middle, x along
 * the width and +z toward the front, and the returned points stay in that frame. Random choices
 * come from the Ctx's generator in call order, so adding or moving a draw changes what follows it
 * in that landmark.
 */
#include "game/city/CityWriter.h"

#include <cmath>

namespace iw::game {
namespace {

using Points = std::vector<std::pair<std::string, glm::vec3>>;
namespace cc = cityColors;

constexpr Color red{0.85f, 0.18f, 0.16f};
constexpr Color white{0.94f, 0.94f, 0.92f};
constexpr Color policeBlue{0.22f, 0.36f, 0.62f};

// Holds what a builder needs for one landmark. The writer and the landmark are references, so they
// must outlive it. sx, sy and sz are full sizes, so the edges lie at plus and minus half of sx and
// sz.
struct Ctx {
    CityWriter& w;
    const CityLandmark& l;
    CityFrame f;
    CityRandom rng;
    float sx, sy, sz;

    // The generator is seeded from the layout's seed and the position in whole metres, so a
    // landmark's random choices do not depend on which landmarks were written before it, but can
    // change when it is moved.
    Ctx(CityWriter& writer, const CityLandmark& lm)
        : w(writer), l(lm), f{lm.position, lm.facing}, rng(writer.layout.seed, static_cast<int>(lm.position.x), static_cast<int>(lm.position.z), 31),
          sx(lm.size.x), sy(lm.size.y), sz(lm.size.z) {}

    Color color(Color fallback) const { return l.hasColor ? l.color : fallback; }
    CityPart& box(glm::vec3 c, glm::vec3 s, Color col, bool solid = true) { return w.localBox(f, c, s, col, solid); }
    CityPart& boxBetween(glm::vec3 lo, glm::vec3 hi, Color col, bool solid = true) { return box((lo + hi) * 0.5f, hi - lo, col, solid); }
    // Returns the new part so callers can set its segments in the same statement. Unlike box it
    // takes no solid flag; builders that want a collider for a shape add one with localCollider.
    CityPart& shape(CityShape s, glm::vec3 c, glm::vec3 size, Color col, glm::vec3 euler = glm::vec3(0.0f)) {
        return w.local(f, s, CityLook::Flat, c, size, col, euler);
    }
    // Window walls in the landmark's frame, with collider, roof slab and footprint.
    void block(const std::string& name, glm::vec3 lo, glm::vec3 hi, Color facade, Color roof, bool slab = true) {
        w.plan.facadeIndex(facade);
        glm::vec3 c = (lo + hi) * 0.5f, s = hi - lo;
        // With a slab the walls stop 0.4 m short and the slab fills the rest, so the roof surface
        // is still at hi.y: for a top of 20, the walls end at 19.6 and the slab spans 19.6 to 20,
        // overhanging 0.3 m a side.
        float top = slab ? hi.y - 0.4f : hi.y;
        w.local(f, CityShape::Walls, CityLook::Facade, {c.x, (lo.y + top) / 2, c.z}, {s.x, top - lo.y, s.z}, facade);
        if (slab) w.localBox(f, {c.x, hi.y - 0.2f, c.z}, {s.x + 0.6f, 0.4f, s.z + 0.6f}, roof, false);
        w.localCollider(f, c, s);
        // Only blocks that start at the ground are recorded, so an upper tier set on another block
        // does not add a second footprint over the first.
        if (lo.y < 0.5f) w.plan.buildings.push_back({name, f.rect({c.x, c.z}, {s.x, s.z}), hi.y});
    }
    void tree(glm::vec3 p, float s = 1.0f) { w.tree(f.point(p), s, rng); }
    void lamp(glm::vec3 p, glm::vec3 toward, float kerb, float drop, float back) {
        // Taking the difference of two points leaves out the landmark's position, so toward is
        // turned as a direction.
        glm::vec3 d = f.point(toward) - f.point({0, 0, 0});
        w.lamp(f.point(p), d, kerb, drop, back);
    }
    float yaw(float local) const { return std::fmod(local + static_cast<float>(f.yaw), 360.0f); }
    glm::vec3 front(float inset = 2.0f) const { return {0, 0, sz / 2 - inset}; }
};

// Stalls around an open square with a fountain in the middle.
Points market(Ctx& c) {
    static constexpr Color awnings[] = {{0.90f, 0.35f, 0.30f}, {0.30f, 0.62f, 0.78f}, {0.95f, 0.75f, 0.25f}, {0.45f, 0.70f, 0.40f}, {0.85f, 0.50f, 0.70f}};
    // Draws two colours per stall, first the awning's, then the goods'. The goods sit toward the
    // stall's +z, so the back row at yaw 0 and the front row at yaw 180 both show them to the
    // square.
    auto stall = [&](glm::vec3 p, float yaw) {
        CityFrame sf{c.f.point(p), static_cast<int>(c.yaw(yaw))};
        Color a = awnings[c.rng.below(5)];
        c.w.localBox(sf, {0, 0.5f, 0}, {3.0f, 1.0f, 1.6f}, {0.60f, 0.44f, 0.30f});
        for (float x : {-1.4f, 1.4f})
            for (float z : {-0.7f, 0.7f}) c.w.localBox(sf, {x, 1.2f, z}, {0.1f, 2.4f, 0.1f}, cc::dark, false);
        c.w.local(sf, CityShape::Gable, CityLook::Flat, {0, 2.75f, 0}, {2.0f, 0.7f, 3.4f}, a, {0, 90, 0});
        c.w.localBox(sf, {0, 1.15f, 0.3f}, {2.6f, 0.3f, 0.8f}, awnings[(c.rng.below(5))], false);
    };
    float hx = c.sx / 2 - 4, hz = c.sz / 2 - 4;
    for (float x = -hx + 2; x <= hx - 2; x += 5.0f) {
        stall({x, 0.15f, -hz}, 0);
        // Leaves a gap in the front row for the way in. For a width of 40 the stalls would stand
        // at -14, -9, -4, 1, 6 and 11, and those at -4 and 1 are left out.
        if (std::abs(x) > 5) stall({x, 0.15f, hz}, 180);
    }
    for (float z = -hz + 6; z <= hz - 6; z += 5.0f) {
        stall({-hx, 0.15f, z}, 90);
        stall({hx, 0.15f, z}, 270);
    }
    // Fountain.
    c.shape(CityShape::Cylinder, {0, 0.55f, 0}, {7.0f, 0.8f, 7.0f}, cc::stone).segments = 12;
    c.shape(CityShape::Cylinder, {0, 0.9f, 0}, {6.0f, 0.1f, 6.0f}, {0.35f, 0.62f, 0.78f}).segments = 12;
    c.shape(CityShape::Cylinder, {0, 1.8f, 0}, {0.8f, 2.6f, 0.8f}, cc::stone).segments = 8;
    c.shape(CityShape::Cylinder, {0, 3.1f, 0}, {2.4f, 0.3f, 2.4f}, cc::stone).segments = 10;
    c.w.localCollider(c.f, {0, 0.75f, 0}, {7.0f, 1.5f, 7.0f});
    for (float x : {-10.0f, 10.0f})
        for (float z : {-10.0f, 10.0f}) {
            c.tree({x, 0.15f, z}, 1.0f);
            c.w.bench(c.f.point({x * 0.6f, 0.15f, z}), c.yaw(x > 0 ? 270.0f : 90.0f));
        }
    return {{"Entrance", c.front(1)}};
}

Points bank(Ctx& c) {
    Color stone = c.color({0.90f, 0.86f, 0.76f});
    float d = c.sz - 8, h = c.sy; // steps and portico in front
    float back = -c.sz / 2, frontWall = back + d;
    c.block("Bank", {-c.sx / 2, 0, back}, {c.sx / 2, h, frontWall}, stone, {0.55f, 0.52f, 0.48f});
    // Steps, columns and pediment across the front.
    for (int i = 0; i < 3; ++i)
        c.boxBetween({-c.sx / 2 + 3, 0, frontWall}, {c.sx / 2 - 3, 0.35f * static_cast<float>(i + 1), frontWall + 6.0f - 2.0f * static_cast<float>(i)},
                     shade(stone, 0.92f));
    float colH = h * 0.65f;
    int cols = 6;
    for (int i = 0; i < cols; ++i) {
        // Spreads the columns evenly, the first and last 5 m in from the sides; cols must be at
        // least 2, as this divides by cols - 1. For a width of 30 they stand every 4 m from -10 to
        // 10.
        float x = -c.sx / 2 + 5 + (c.sx - 10) * static_cast<float>(i) / static_cast<float>(cols - 1);
        c.shape(CityShape::Cylinder, {x, 1.05f + colH / 2, frontWall + 3.0f}, {1.2f, colH, 1.2f}, white).segments = 8;
        c.w.localCollider(c.f, {x, 1.05f + colH / 2, frontWall + 3.0f}, {1.2f, colH, 1.2f});
    }
    c.boxBetween({-c.sx / 2 + 3, 1.05f + colH, frontWall}, {c.sx / 2 - 3, 1.05f + colH + 1.2f, frontWall + 5.0f}, stone);
    c.shape(CityShape::Gable, {0, 1.05f + colH + 2.4f, frontWall + 2.5f}, {5.4f, 2.4f, c.sx - 5}, shade(stone, 0.95f), {0, 90, 0});
    // The vault: a barrel roof along the building.
    float r = std::min(c.sx, d) * 0.25f;
    // The cylinder is tipped onto its side with its axis at roof height, so only the upper half
    // shows. The box collider reaches h + r, the same height as the Roof point.
    c.shape(CityShape::Cylinder, {0, h, back + d / 2}, {2 * r, c.sx - 8, 2 * r}, {0.45f, 0.62f, 0.58f}, {0, 0, 90}).segments = 12;
    c.w.localCollider(c.f, {0, h + r / 2, back + d / 2}, {c.sx - 8, r, 2 * r * 0.9f});
    return {{"Entrance", {0, 0.15f, frontWall + 7.0f}}, {"Roof", {0, h + r, back + d / 2}}};
}

Points office(Ctx& c) {
    Color glass = c.color({0.62f, 0.72f, 0.82f});
    float h = c.sy;
    c.block("Office", {-c.sx / 2, 0, -c.sz / 2}, {c.sx / 2, h - 6, c.sz / 2}, glass, {0.38f, 0.40f, 0.45f});
    // Starts 0.4 m below the lower roof, at the foot of its slab, so the walls run down into it.
    // Starting that high it adds no footprint, and the recorded office height is h - 6.
    c.block("OfficeTop", {-c.sx / 2 + 3, h - 6.4f, -c.sz / 2 + 3}, {c.sx / 2 - 3, h, c.sz / 2 - 3}, shade(glass, 0.9f), {0.38f, 0.40f, 0.45f});
    // Entrance canopy and a rooftop antenna mast at one corner.
    c.boxBetween({-5, 3.6f, c.sz / 2}, {5, 4.0f, c.sz / 2 + 3}, {0.30f, 0.32f, 0.36f}, false);
    c.shape(CityShape::Cylinder, {c.sx / 2 - 5, h + 4, -c.sz / 2 + 5}, {0.3f, 8, 0.3f}, cc::dark).segments = 5;
    return {{"Entrance", {0, 0, c.sz / 2 + 3}}, {"Roof", {0, h, 0}}};
}

Points hospital(Ctx& c) {
    Color wall = c.color(white);
    float d = c.sz - 14, h = c.sy;
    float back = -c.sz / 2, frontWall = back + d;
    c.block("Hospital", {-c.sx / 2, 0, back}, {c.sx / 2, h, frontWall}, wall, {0.55f, 0.60f, 0.62f});
    // Red crosses on the front and on the roof.
    float cy = h - 5;
    c.box({0, cy, frontWall + 0.15f}, {5.0f, 1.6f, 0.3f}, red, false);
    c.box({0, cy, frontWall + 0.15f}, {1.6f, 5.0f, 0.3f}, red, false);
    c.box({0, h + 0.1f, back + d / 2}, {8.0f, 0.2f, 2.6f}, red, false);
    c.box({0, h + 0.1f, back + d / 2}, {2.6f, 0.2f, 8.0f}, red, false);
    // The drop bay: a canopy on posts over a marked bay.
    float bz0 = frontWall, bz1 = frontWall + 10;
    c.boxBetween({-8, 4.2f, bz0}, {8, 4.6f, bz1}, {0.85f, 0.86f, 0.88f}, false);
    for (float x : {-7.5f, 7.5f}) c.boxBetween({x - 0.2f, 0, bz1 - 0.6f}, {x + 0.2f, 4.2f, bz1 - 0.2f}, cc::dark);
    for (float x : {-6.0f, 6.0f}) c.boxBetween({x - 0.1f, 0.15f, bz0 + 1}, {x + 0.1f, 0.2f, bz1 - 1}, {0.95f, 0.80f, 0.20f}, false);
    c.boxBetween({-6.0f, 0.15f, bz1 - 1.2f}, {6.0f, 0.2f, bz1 - 1.0f}, {0.95f, 0.80f, 0.20f}, false);
    c.w.car(c.f.point({-11, 0.15f, frontWall + 5}), c.yaw(0), white);
    return {{"Entrance", {0, 0.15f, frontWall + 5}}, {"Roof", {0, h, back + d / 2}}};
}

Points police(Ctx& c) {
    Color wall = c.color({0.72f, 0.76f, 0.82f});
    // Half the depth goes to the building, so frontWall is at local z = 0 and the yard takes the
    // front half; the Yard point then lies a quarter of the depth ahead of the middle.
    float d = c.sz * 0.5f, h = c.sy;
    float back = -c.sz / 2, frontWall = back + d;
    c.block("PoliceStation", {-c.sx / 2, 0, back}, {c.sx / 2, h, frontWall}, wall, policeBlue);
    c.boxBetween({-c.sx / 2 - 0.2f, h - 2.2f, frontWall}, {c.sx / 2 + 0.2f, h - 1.2f, frontWall + 0.3f}, policeBlue, false);
    // The yard in front, walled, with a gate gap in the middle.
    float yz = c.sz / 2;
    auto wallBox = [&](glm::vec3 lo, glm::vec3 hi) { c.boxBetween(lo, hi, shade(wall, 0.8f)); };
    wallBox({-c.sx / 2, 0, frontWall}, {-c.sx / 2 + 0.4f, 1.6f, yz});
    wallBox({c.sx / 2 - 0.4f, 0, frontWall}, {c.sx / 2, 1.6f, yz});
    wallBox({-c.sx / 2, 0, yz - 0.4f}, {-5, 1.6f, yz});
    wallBox({5, 0, yz - 0.4f}, {c.sx / 2, 1.6f, yz});
    for (float x : {-8.0f, -3.5f, 6.0f}) c.w.car(c.f.point({x, 0.15f, frontWall + 5}), c.yaw(180), x < 0 ? white : policeBlue);
    c.shape(CityShape::Cylinder, {c.sx / 2 - 3, 5, yz - 3}, {0.2f, 10, 0.2f}, white).segments = 5;
    c.box({c.sx / 2 - 2.1f, 9.2f, yz - 3}, {1.6f, 1.0f, 0.05f}, policeBlue, false);
    return {{"Entrance", {0, 0.15f, yz}}, {"Yard", {0, 0.15f, (frontWall + yz) / 2}}, {"Roof", {0, h, back + d / 2}}};
}

Points hideout(Ctx& c) {
    Color wall = c.color({0.58f, 0.36f, 0.30f});
    float h = c.sy, d = c.sz - 8;
    float back = -c.sz / 2, frontWall = back + d;
    c.boxBetween({-c.sx / 2, 0, back}, {c.sx / 2, h - 0.4f, frontWall}, wall);
    c.boxBetween({-c.sx / 2 - 0.3f, h - 0.4f, back - 0.3f}, {c.sx / 2 + 0.3f, h, frontWall + 0.3f}, {0.35f, 0.34f, 0.33f});
    // Plain boxes are used here instead of block, so there are no window walls and the footprint
    // has to be recorded by hand.
    c.w.plan.buildings.push_back({"Hideout", c.f.rect({0, back + d / 2}, {c.sx, d}), h});
    for (float x : {-c.sx / 4, c.sx / 4}) c.boxBetween({x - 3, 0, frontWall}, {x + 3, 5, frontWall + 0.15f}, {0.45f, 0.47f, 0.50f}, false);
    // Skylights and a vent on the flat roof.
    for (float x : {-c.sx / 3, 0.0f, c.sx / 3}) c.box({x, h + 0.3f, back + d / 2}, {3, 0.6f, d * 0.5f}, {0.55f, 0.68f, 0.75f}, false);
    // Crates and barrels out front.
    for (int i = 0; i < 6; ++i) {
        float x = c.rng.range(-c.sx / 2 + 2, c.sx / 2 - 2);
        // Drawn even when a barrel follows, so each turn takes the same draws. A crate reaches at
        // most 0.8 m back from its centre, which keeps it 1.2 m clear of the Entrance point.
        float s = c.rng.range(1.0f, 1.6f);
        if (c.rng.chance(0.5f)) c.box({x, 0.15f + s / 2, frontWall + 3.5f}, glm::vec3(s), {0.62f, 0.46f, 0.28f});
        else c.shape(CityShape::Cylinder, {x, 0.6f, frontWall + 3.5f}, {0.9f, 1.0f, 0.9f}, {0.25f, 0.40f, 0.55f}).segments = 8;
    }
    return {{"Entrance", {0, 0.15f, frontWall + 1.5f}}, {"Roof", {0, h, back + d / 2}}};
}

// A container ship moored along the quay, when the quay's front meets the water: what tells the
// docks apart from the air.
void moored(Ctx& c, float edge) {
    static constexpr Color boxes[] = {{0.80f, 0.28f, 0.22f}, {0.22f, 0.45f, 0.70f}, {0.90f, 0.65f, 0.20f}, {0.30f, 0.60f, 0.40f}, {0.92f, 0.92f, 0.90f}};
    const auto& river = c.w.layout.river;
    const float water = river.waterLevel;
    // The river's width along the landmark's front, measured out from the quay edge.
    const glm::vec3 out = c.f.point({0, 0, edge + 1}) - c.f.point({0, 0, edge});
    const float width = river.north - river.south;
    // No ship when the quay faces along x, since the river's banks are lines of constant z, or
    // when the river is under 16 m wide.
    if (std::abs(out.x) > 0.5f || width < 16) return;
    const glm::vec3 at = c.f.point({0, 0, edge});
    const float bank = out.z < 0 ? river.north : river.south;
    if (std::abs(at.z - bank) > 6) return;
    // The ship lies 1.5 m off the bank and takes 0.3 of the river's width, 10 m at most. With a
    // river 30 m wide and the quay 2 m short of the bank, gap is 3.5 and beam 9.
    const float gap = std::abs(at.z - bank) + 1.5f, beam = std::min(10.0f, width * 0.3f);
    const float z0 = edge + gap, z1 = z0 + beam, zc = (z0 + z1) / 2;
    const float len = std::min(c.sx - 8, 50.0f), x0 = -len / 2;
    const Color hull{0.16f, 0.22f, 0.34f}, deck{0.42f, 0.46f, 0.44f};
    c.boxBetween({x0 + 4, river.bedLevel + 0.5f, z0}, {-x0, water + 2.2f, z1}, hull);
    c.boxBetween({x0, river.bedLevel + 0.5f, z0 + beam * 0.2f}, {x0 + 4, water + 2.2f, z1 - beam * 0.2f}, hull); // the bow
    c.boxBetween({x0 + 3.8f, water - 0.1f, z0 - 0.05f}, {-x0 + 0.05f, water + 0.35f, z1 + 0.05f}, {0.70f, 0.16f, 0.14f}, false); // boot top
    c.boxBetween({x0 + 4.2f, water + 2.2f, z0 + 0.3f}, {-x0 - 0.3f, water + 2.35f, z1 - 0.3f}, deck, false);
    // The deckhouse and funnel at the stern, containers two high forward of it.
    const float stern = -x0 - 8;
    c.boxBetween({stern, water + 2.35f, z0 + 1}, {-x0 - 1, water + 9.5f, z1 - 1}, {0.94f, 0.94f, 0.92f});
    c.boxBetween({stern - 0.05f, water + 7.6f, z0 + 0.95f}, {-x0 - 0.95f, water + 8.6f, z1 - 0.95f}, cc::dark, false);
    c.shape(CityShape::Cylinder, {stern + 3.5f, water + 11.2f, zc}, {2.0f, 3.4f, 2.0f}, {0.80f, 0.22f, 0.18f}).segments = 8;
    // Keeps 1 m free before the deckhouse. For a 50 m ship x0 is -25 and stern 17, so rows start
    // at -19, -12.7, -6.4, -0.1 and 6.2; the next would end at 18.5, past the limit of 16. Each
    // row holds two stacks side by side, 0.44 of the beam wide, with a narrow gap between them.
    for (float x = x0 + 6; x + 6 <= stern - 1; x += 6.3f)
        for (int k = 0; k < 2; ++k)
            for (float z : {z0 + beam * 0.27f, z1 - beam * 0.27f})
                c.box({x + 3, water + 2.35f + 1.3f + 2.6f * static_cast<float>(k), z}, {6.0f, 2.6f, beam * 0.44f}, boxes[c.rng.below(5)]);
}

Points docks(Ctx& c) {
    static constexpr Color boxes[] = {{0.80f, 0.28f, 0.22f}, {0.22f, 0.45f, 0.70f}, {0.90f, 0.65f, 0.20f}, {0.30f, 0.60f, 0.40f}, {0.55f, 0.56f, 0.58f}};
    // The quay edge is the landmark's front (toward the water).
    float edge = c.sz / 2;
    for (float x = -c.sx / 2 + 2; x <= c.sx / 2 - 2; x += 6) c.shape(CityShape::Cylinder, {x, 0.5f, edge - 0.8f}, {0.5f, 0.7f, 0.5f}, cc::dark).segments = 6;
    // Two cranes on the quay: legs, a tower, a cab and a boom over the water.
    for (float x : {-c.sx / 4, c.sx / 4}) {
        Color y{0.92f, 0.70f, 0.18f};
        for (float lx : {-3.0f, 3.0f})
            for (float lz : {-3.0f, 3.0f}) c.box({x + lx, 4, edge - 6 + lz}, {0.8f, 8, 0.8f}, y);
        c.box({x, 8.5f, edge - 6}, {7.6f, 1.0f, 7.6f}, y);
        c.box({x, 16, edge - 6}, {1.6f, 14, 1.6f}, y);
        c.box({x, 23.5f, edge - 6}, {3.5f, 3, 3.5f}, {0.85f, 0.86f, 0.88f});
        c.box({x, 25.5f, edge + 4}, {1.2f, 1.2f, 30}, y, false);
        c.box({x, 25.5f, edge - 16}, {1.2f, 1.2f, 10}, y, false);
        c.box({x, 24.5f, edge - 20}, {3, 3, 3}, cc::stone, false);
        c.box({x, 18, edge + 16}, {0.1f, 14, 0.1f}, cc::dark, false);
    }
    // Container stacks away from the edge.
    for (int row = 0; row < 2; ++row)
        for (float x = -c.sx / 2 + 5; x <= c.sx / 2 - 5; x += 7.0f) {
            // Each stack is one to three high. The rows lie 3 m apart and end 8.25 m in from the
            // back, short of the Entrance point at 10 m.
            int high = 1 + c.rng.below(3);
            for (int k = 0; k < high; ++k)
                c.box({x, 0.15f + 1.3f + 2.6f * static_cast<float>(k), -c.sz / 2 + 4 + static_cast<float>(row) * 3.0f},
                      {6.0f, 2.6f, 2.5f}, boxes[c.rng.below(5)]);
        }
    // A yellow safety line along the quay, lifted clear of the paving so it never flickers far off.
    c.boxBetween({-c.sx / 2 + 1, 0.15f, edge - 2.3f}, {c.sx / 2 - 1, 0.2f, edge - 1.9f}, {0.95f, 0.78f, 0.16f}, false);
    // Called after the stacks because it draws from the same generator; whether a ship is moored
    // then makes no difference to their heights and colours.
    moored(c, edge);
    return {{"Entrance", {0, 0.15f, -c.sz / 2 + 10}}, {"Quay", {0, 0.15f, edge - 2}}};
}

Points bridge(Ctx& c) {
    // The deck is the street's; the main bridge gets lamp columns along its walkways.
    float deck = c.w.layout.river.bridgeDeck;
    // Lamp feet stand 0.75 m outside the edge of the carriageway, which is the kerb distance
    // handed to lamp below; the walkway's 0.18 m above the deck is likewise its drop.
    float half = c.w.layout.grid.roadWidth / 2 + 0.75f;
    for (float z : {-c.sz / 2 + 6, 0.0f, c.sz / 2 - 6})
        for (float s : {-1.0f, 1.0f}) c.lamp({s * half, deck + 0.18f, z}, {-s, 0, 0}, 0.75f, 0.18f, 0.6f);
    // Red steel portals over the deck, standing in the water beside its piers: the main bridge
    // reads as one from the air.
    const auto& river = c.w.layout.river;
    const float len = river.north - river.south, out = half + 1.7f, top = deck + 13;
    const Color steel{0.72f, 0.20f, 0.16f};
    if (c.f.yaw % 180 != 0) return {{"Deck", {0, deck, 0}}}; // the deck runs north-south
    for (float t : {1.0f / 3.0f, 2.0f / 3.0f}) {
        // Turns a world z at a third or two thirds of the river's width into the landmark's frame;
        // at yaw 180 local z runs the other way. With banks at -20 and 10 and the landmark at z =
        // -5, the first portal is at world -10, so local -5, or 5 when turned.
        float z = (river.south + len * t - c.l.position.z) * (c.f.yaw == 180 ? -1.0f : 1.0f);
        for (float s : {-1.0f, 1.0f}) c.boxBetween({s * out - 0.6f, river.waterLevel, z - 0.6f}, {s * out + 0.6f, top + 1.2f, z + 0.6f}, steel);
        c.boxBetween({-out - 0.6f, top, z - 0.45f}, {out + 0.6f, top + 1.2f, z + 0.45f}, steel);
        c.boxBetween({-out + 0.6f, top - 1.6f, z - 0.2f}, {out - 0.6f, top - 1.3f, z + 0.2f}, steel, false);
    }
    return {{"Deck", {0, deck, 0}}};
}

Points tower(Ctx& c) {
    Color wall = c.color({0.68f, 0.74f, 0.80f});
    float h = c.sy, w = c.sx;
    c.boxBetween({-w / 2 - 4, 0, -w / 2 - 4}, {w / 2 + 4, 6, w / 2 + 4}, shade(wall, 0.8f));
    // The shaft starts at 6 m, too high for block to record it, so the podium's wider footprint is
    // recorded here with the full height h.
    c.w.plan.buildings.push_back({"Tower", c.f.rect({0, 0}, {w + 8, w + 8}), h});
    // Rounds the height where the shaft narrows down to a multiple of 3 m: a tower of 62 gives
    // 37.2, then 36.
    float mid = std::floor(h * 0.6f / 3) * 3;
    c.block("TowerShaft", {-w / 2, 6, -w / 2}, {w / 2, mid, w / 2}, wall, shade(wall, 0.7f));
    c.block("TowerUpper", {-w / 2 + 3, mid - 0.4f, -w / 2 + 3}, {w / 2 - 3, h - 3, w / 2 - 3}, shade(wall, 0.92f), shade(wall, 0.7f));
    // Observation deck at the top, flat for the climbers, a mast at one corner.
    c.boxBetween({-w / 2 + 1, h - 3, -w / 2 + 1}, {w / 2 - 1, h, w / 2 - 1}, {0.85f, 0.86f, 0.88f});
    c.shape(CityShape::Cylinder, {w / 2 - 3, h + 7, w / 2 - 3}, {0.5f, 14, 0.5f}, {0.85f, 0.25f, 0.2f}).segments = 6;
    return {{"Entrance", {0, 0, w / 2 + 5}}, {"Roof", {0, h, 0}}};
}

Points rooftop(Ctx& c) {
    Color wall = c.color({0.86f, 0.62f, 0.46f});
    float h = c.sy;
    c.block("FireRooftop", {-c.sx / 2, 0, -c.sz / 2}, {c.sx / 2, h, c.sz / 2}, wall, {0.40f, 0.40f, 0.42f});
    // Parapets round the roof, a stair house and a water tank at the back.
    float p = 0.8f;
    c.boxBetween({-c.sx / 2, h, -c.sz / 2}, {c.sx / 2, h + p, -c.sz / 2 + 0.4f}, shade(wall, 0.8f));
    c.boxBetween({-c.sx / 2, h, c.sz / 2 - 0.4f}, {c.sx / 2, h + p, c.sz / 2}, shade(wall, 0.8f));
    c.boxBetween({-c.sx / 2, h, -c.sz / 2}, {-c.sx / 2 + 0.4f, h + p, c.sz / 2}, shade(wall, 0.8f));
    c.boxBetween({c.sx / 2 - 0.4f, h, -c.sz / 2}, {c.sx / 2, h + p, c.sz / 2}, shade(wall, 0.8f));
    c.boxBetween({-c.sx / 2 + 1.5f, h, -c.sz / 2 + 1.5f}, {-c.sx / 2 + 5.5f, h + 3, -c.sz / 2 + 5.5f}, shade(wall, 0.9f));
    // The tank spans h + 1 to h + 3.8, resting on the 1 m legs placed below. With the stair house
    // in the other back corner, the middle of the roof stays clear for the Roof point.
    c.shape(CityShape::Cylinder, {c.sx / 2 - 4, h + 2.4f, -c.sz / 2 + 4}, {3, 2.8f, 3}, {0.75f, 0.72f, 0.66f}).segments = 8;
    for (float lx : {-1.0f, 1.0f})
        for (float lz : {-1.0f, 1.0f}) c.box({c.sx / 2 - 4 + lx, h + 0.5f, -c.sz / 2 + 4 + lz}, {0.2f, 1.0f, 0.2f}, cc::dark, false);
    return {{"Entrance", {0, 0.15f, c.sz / 2 + 2}}, {"Roof", {0, h, 0}}};
}

Points petrol(Ctx& c) {
    Color brand = c.color({0.20f, 0.55f, 0.35f});
    // Canopy on four columns over two pump islands, a shop at the back, a price sign.
    float cz = c.sz * 0.1f;
    // The canopy sits a tenth of the depth forward of the middle, so its back edge clears the
    // shop's front wall as long as the depth is over 25 m.
    c.boxBetween({-10, 5.0f, cz - 7}, {10, 5.8f, cz + 7}, white, false);
    c.boxBetween({-10.1f, 5.5f, cz - 7.1f}, {10.1f, 5.8f, cz + 7.1f}, brand, false);
    for (float x : {-8.0f, 8.0f})
        for (float z : {-5.0f, 5.0f}) c.boxBetween({x - 0.3f, 0, cz + z - 0.3f}, {x + 0.3f, 5.0f, cz + z + 0.3f}, white);
    for (float x : {-4.0f, 4.0f}) {
        c.boxBetween({x - 0.8f, 0.15f, cz - 4}, {x + 0.8f, 0.35f, cz + 4}, cc::concrete, false);
        for (float z : {-2.0f, 2.0f}) c.box({x, 1.15f, cz + z}, {0.9f, 1.6f, 0.6f}, brand);
    }
    float back = -c.sz / 2;
    c.block("PetrolShop", {-9, 0, back}, {9, 4.5f, back + 8}, {0.92f, 0.90f, 0.84f}, brand);
    c.shape(CityShape::Box, {c.sx / 2 - 2, 4, c.sz / 2 - 2}, {0.4f, 8, 0.4f}, cc::dark);
    c.box({c.sx / 2 - 2, 7.5f, c.sz / 2 - 2}, {2.4f, 3, 0.4f}, brand, false);
    return {{"Entrance", {0, 0.15f, c.sz / 2 - 1}}, {"Pumps", {0, 0.15f, cz}}};
}

Points camp(Ctx& c) {
    static constexpr Color tents[] = {{0.92f, 0.50f, 0.20f}, {0.30f, 0.55f, 0.40f}, {0.85f, 0.78f, 0.30f}, {0.35f, 0.50f, 0.75f}};
    CityRect clearing = c.f.rect({0, 0}, {c.sx, c.sz});
    c.w.groundPatches.push_back({clearing, cc::dirt});
    // A dirt track from the ring road to the clearing, when the camp stands outside it.
    float ringEdge = c.w.layout.ringDistance + c.w.layout.grid.roadWidth / 2;
    glm::vec3 p = c.l.position;
    // The track is a strip 5 m wide from the ring road's outer edge to the clearing's near side.
    // The first match wins, so a camp off a corner gets one strip, not two. With ringEdge at 205
    // and the clearing starting at z = 220, the strip is 15 m long.
    if (p.z > ringEdge && clearing.minZ > ringEdge)
        c.w.groundPatches.push_back({{p.x - 2.5f, ringEdge, p.x + 2.5f, clearing.minZ}, shade(cc::dirt, 1.08f)});
    else if (p.z < -ringEdge && clearing.maxZ < -ringEdge)
        c.w.groundPatches.push_back({{p.x - 2.5f, clearing.maxZ, p.x + 2.5f, -ringEdge}, shade(cc::dirt, 1.08f)});
    else if (p.x > ringEdge && clearing.minX > ringEdge)
        c.w.groundPatches.push_back({{ringEdge, p.z - 2.5f, clearing.minX, p.z + 2.5f}, shade(cc::dirt, 1.08f)});
    for (int i = 0; i < 4; ++i) {
        float a = static_cast<float>(i) * 1.5708f + 0.6f;
        glm::vec3 at{std::cos(a) * 8, 1.0f, std::sin(a) * 8};
        c.shape(CityShape::Gable, at, {3.0f, 2.0f, 4.0f}, tents[i], {0, static_cast<float>(i) * 90.0f + 30.0f, 0});
        // The tents are turned, but the collider is passed without a turn, so a 3 by 3 m square
        // stands in for the 3 by 4 m tent.
        c.w.localCollider(c.f, at, {3.0f, 2.0f, 3.0f});
    }
    // Fire ring, logs to sit on, trees round the clearing.
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 0.785f;
        c.box({std::cos(a) * 1.2f, 0.15f, std::sin(a) * 1.2f}, {0.4f, 0.3f, 0.4f}, cc::stone, false);
    }
    c.shape(CityShape::Cone, {0, 0.45f, 0}, {1.0f, 0.9f, 1.0f}, {0.95f, 0.55f, 0.15f}).segments = 5;
    for (float s : {-1.0f, 1.0f}) c.shape(CityShape::Cylinder, {s * 3.5f, 0.25f, 0}, {0.5f, 2.6f, 0.5f}, cc::trunk, {90, 0, 0}).segments = 6;
    for (int i = 0; i < 14; ++i) {
        // Fourteen steps of 0.449 make a full circle, and a shift of up to 0.1 either way keeps
        // neighbours about 0.25 radians apart at the closest.
        float a = static_cast<float>(i) * 0.449f + c.rng.range(-0.1f, 0.1f);
        float r = std::min(c.sx, c.sz) / 2 - c.rng.range(1.5f, 3.0f);
        c.tree({std::cos(a) * r, 0, std::sin(a) * r}, c.rng.range(1.1f, 1.5f));
    }
    return {{"Entrance", {0, 0, -c.sz / 2}}};
}

Points park(Ctx& c) {
    // Four lawns split by paths, trees on them, a fountain where the paths cross.
    float path = 4, hx = c.sx / 2, hz = c.sz / 2;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            // Each lawn runs from the path's edge to the outer side: for hx = 20 the centre is at
            // 11 and the width 18, so it covers 2 to 20. The rectangle is in world coordinates,
            // which is why the trees below go straight to the writer; c.tree would apply the
            // landmark's frame a second time.
            CityRect r = c.f.rect({sx * (hx + path / 2) / 2, sz * (hz + path / 2) / 2}, {hx - path / 2, hz - path / 2});
            c.w.lawn(r);
            for (int i = 0; i < 6; ++i) {
                glm::vec2 q{c.rng.range(r.minX + 2, r.maxX - 2), c.rng.range(r.minZ + 2, r.maxZ - 2)};
                c.w.tree({q.x, 0.3f, q.y}, c.rng.range(0.9f, 1.4f), c.rng);
            }
            c.w.bench(c.f.point({sx * 4.5f, 0.15f, sz * (hz / 2)}), c.yaw(sx > 0 ? 270.0f : 90.0f));
        }
    c.shape(CityShape::Cylinder, {0, 0.45f, 0}, {5.0f, 0.6f, 5.0f}, cc::stone).segments = 10;
    c.shape(CityShape::Cylinder, {0, 0.7f, 0}, {4.2f, 0.1f, 4.2f}, {0.35f, 0.62f, 0.78f}).segments = 10;
    c.w.localCollider(c.f, {0, 0.5f, 0}, {5, 1, 5});
    return {{"Entrance", {0, 0.15f, hz}}};
}

Points yard(Ctx& c) {
    Color wall = c.color({0.62f, 0.64f, 0.60f});
    float back = -c.sz / 2, h = c.sy;
    c.boxBetween({-c.sx / 2, 0, back}, {c.sx / 2, h - 0.3f, back + 14}, wall);
    c.shape(CityShape::Gable, {0, h - 0.3f + 0.9f, back + 7}, {14.6f, 1.8f, c.sx + 0.6f}, {0.40f, 0.42f, 0.45f}, {0, 90, 0});
    c.w.plan.buildings.push_back({"WarehouseShed", c.f.rect({0, back + 7}, {c.sx, 14}), h - 0.3f});
    c.boxBetween({-6, 0, back + 14}, {6, 6, back + 14.15f}, {0.50f, 0.52f, 0.55f}, false);
    // Fence along the sides and front, a gate in the middle.
    Color fence{0.45f, 0.48f, 0.50f};
    c.boxBetween({-c.sx / 2, 0, back + 14}, {-c.sx / 2 + 0.2f, 2.0f, c.sz / 2}, fence);
    c.boxBetween({c.sx / 2 - 0.2f, 0, back + 14}, {c.sx / 2, 2.0f, c.sz / 2}, fence);
    c.boxBetween({-c.sx / 2, 0, c.sz / 2 - 0.2f}, {-7, 2.0f, c.sz / 2}, fence);
    c.boxBetween({7, 0, c.sz / 2 - 0.2f}, {c.sx / 2, 2.0f, c.sz / 2}, fence);
    // Pallets and crates along the left fence; the middle of the yard stays clear.
    for (float z = back + 18; z < c.sz / 2 - 4; z += 4.0f) {
        c.box({-c.sx / 2 + 2, 0.3f, z}, {1.8f, 0.3f, 1.4f}, {0.66f, 0.52f, 0.34f});
        if (c.rng.chance(0.6f)) c.box({-c.sx / 2 + 2, 1.05f, z}, {1.4f, 1.2f, 1.2f}, {0.72f, 0.55f, 0.30f});
    }
    // The Yard point works out to z = 7 whatever the depth, since back is minus half of it.
    return {{"Entrance", {0, 0.15f, c.sz / 2}}, {"Yard", {0, 0.15f, (back + 14 + c.sz / 2) / 2}}};
}

} // namespace

// Kinds are matched exactly, and case counts. A kind that matches none builds nothing and returns
// no points, just as "point" does; a new kind needs a builder above and a line here.
Points writeLandmark(CityWriter& w, const CityLandmark& l) {
    Ctx c(w, l);
    if (l.kind == "market") return market(c);
    if (l.kind == "bank") return bank(c);
    if (l.kind == "office") return office(c);
    if (l.kind == "hospital") return hospital(c);
    if (l.kind == "police") return police(c);
    if (l.kind == "hideout") return hideout(c);
    if (l.kind == "docks") return docks(c);
    if (l.kind == "bridge") return bridge(c);
    if (l.kind == "tower") return tower(c);
    if (l.kind == "rooftop") return rooftop(c);
    if (l.kind == "petrol") return petrol(c);
    if (l.kind == "camp") return camp(c);
    if (l.kind == "park") return park(c);
    if (l.kind == "yard") return yard(c);
    return {}; // "point": a place on the map with nothing built
}

} // namespace iw::game

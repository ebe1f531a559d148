/*
 * Expands a city layout into one flat plan: visible parts, colliders, road rectangles, lamps,
 * buildings and named anchors. The planner at the end decides where things go and calls the
 * writer's methods, which append to that one shared plan. Its steps have an order: grid lines come
 * first, landmarks next, because they reserve ground and leave coloured patches, then roads,
 * blocks and finally water and open land. Random choices come from separate streams seeded by the
 * layout's seed plus a position or index, so a draw in one stream does not shift another. A part
 * is returned by reference so that the caller can adjust it before the next one is appended.
 */
#include "game/city/CityPlan.h"
#include "game/city/CityWriter.h"

#include "engine/core/Transform.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace iw::game {

// Cuts the hole out of the rectangle and returns the rest as at most four pieces that do not
// overlap. For r = 0..10 by 0..10 and a hole of 4..6 by 4..6: below is z 0..4 and above z 6..10,
// both at full width; left is x 0..4 and right x 6..10, both only for z 4..6. A hole that covers r
// leaves an empty list.
std::vector<CityRect> subtractRect(const CityRect& r, const CityRect& hole) {
    if (!r.overlaps(hole, 0.0f)) return {r};
    std::vector<CityRect> out;
    // Where the hole reaches past a side of r, the piece on that side comes out with no area and
    // is dropped here.
    auto keep = [&](CityRect c) {
        if (!c.empty()) out.push_back(c);
    };
    keep({r.minX, r.minZ, r.maxX, std::min(r.maxZ, hole.minZ)});                    // below
    keep({r.minX, std::max(r.minZ, hole.maxZ), r.maxX, r.maxZ});                    // above
    // The side pieces get only the band of z that the hole and r share. With r's full depth they
    // would cover the corners a second time, since the pieces below and above already run the
    // whole width.
    float z0 = std::max(r.minZ, hole.minZ), z1 = std::min(r.maxZ, hole.maxZ);
    keep({r.minX, z0, std::min(r.maxX, hole.minX), z1});                            // left
    keep({std::max(r.minX, hole.maxX), z0, r.maxX, z1});                            // right
    return out;
}

// Finds the tile for a colour and style, or adds one. The index is a position in plan.facades,
// which only grows here, so indices handed out earlier stay valid.
int CityPlan::facadeIndex(const Color& c, WindowStyle s) {
    for (size_t i = 0; i < facades.size(); ++i)
        if (facades[i].first == c && facades[i].second == s) return static_cast<int>(i);
    // The atlas stays within what a phone's texture size holds: beyond it, the nearest colour of
    // the style (or of any style) stands in.
    constexpr size_t kMaxTiles = 32;
    // The limit is tested after the search, so a pair that already has its tile is still found
    // exactly when the atlas is full.
    if (facades.size() >= kMaxTiles) {
        int best = 0;
        float bestD = 1e9f;
        for (size_t i = 0; i < facades.size(); ++i) {
            const Color& o = facades[i].first;
            // With channels from 0 to 1 two colours lie at most about 1.73 apart, so the 10 added
            // for a different style outweighs any colour difference: another style wins only if no
            // tile has the style asked for.
            float d = glm::length(glm::vec3(o.r - c.r, o.g - c.g, o.b - c.b)) + (facades[i].second == s ? 0.0f : 10.0f);
            if (d < bestD) bestD = d, best = static_cast<int>(i);
        }
        return best;
    }
    facades.emplace_back(c, s);
    return static_cast<int>(facades.size() - 1);
}

// The window's rectangle inside one bay that is 3 m wide and one floor 3 m high, in metres from
// the bay's lower start corner: left, right, bottom, top. litWindows places its panes by these
// numbers, so they have to agree with where the facade texture shows its windows.
WindowCell windowCell(WindowStyle s) {
    switch (s) {
    case WindowStyle::Ribbon: return {0.0f, 3.0f, 1.0f, 2.5f};
    case WindowStyle::Curtain: return {0.1f, 2.9f, 0.35f, 2.85f};
    case WindowStyle::Tall: return {0.95f, 2.05f, 0.55f, 2.6f};
    case WindowStyle::Cottage: return {0.9f, 2.1f, 0.9f, 2.25f};
    case WindowStyle::Punched: break;
    }
    // Punched leaves the switch to arrive here, so a value outside the listed styles gets the same
    // ordinary window.
    return {0.8f, 2.2f, 0.9f, 2.4f};
}

// ---- frames and the writer's small pieces ----

glm::vec3 CityFrame::point(glm::vec3 l) const {
    // Only these exact quarter turns rotate; any other yaw, 360 or -90 included, merely shifts by
    // the origin, so callers must bring angles into 0..270 first. Example: origin (10, 0, 20), yaw
    // 90, local (0, 0, 5) gives (15, 0, 20), so local +z looks along world +x.
    switch (yaw) {
    case 90: return origin + glm::vec3(l.z, l.y, -l.x);
    case 180: return origin + glm::vec3(-l.x, l.y, -l.z);
    case 270: return origin + glm::vec3(-l.z, l.y, l.x);
    default: return origin + l;
    }
}

// A box turned by a quarter swaps its x and z sizes, and by a half turn keeps them. A car of 1.9 x
// 1.7 x 4.2 at yaw 90 takes up 4.2 x 1.7 x 1.9.
glm::vec3 CityFrame::extent(glm::vec3 s) const { return yaw == 90 || yaw == 270 ? glm::vec3(s.z, s.y, s.x) : s; }

// The y of both 2D vectors is local z. Only the centre goes through the rotation; the size is
// swapped but never negated, so a non-negative size keeps min at or below max at any yaw.
CityRect CityFrame::rect(glm::vec2 c, glm::vec2 s) const {
    glm::vec3 p = point({c.x, 0, c.y});
    glm::vec3 e = extent({s.x, 0, s.y}) * 0.5f;
    return {p.x - e.x, p.z - e.z, p.x + e.x, p.z + e.z};
}

// Appends one part and returns a reference into plan.parts. The next part may move the vector's
// storage, so set style, segments or castShadows at once and do not keep the reference.
CityPart& CityWriter::part(CityShape shape, CityLook look, glm::vec3 center, glm::vec3 size, Color c, glm::vec3 euler) {
    CityPart p;
    p.shape = shape;
    p.look = look;
    p.center = center;
    p.size = size;
    p.color = c;
    p.euler = euler;
    // Only solid looks throw shadows by default; roads, water, grass, paving and glowing panes do
    // not. Flat pieces lying on the ground switch it off through the returned reference.
    p.castShadows = look == CityLook::Flat || look == CityLook::Facade;
    // Stamps the part with the prop being written at this moment, which is why the furniture
    // methods open their PropScope before the first part.
    p.prop = currentProp;
    plan.parts.push_back(p);
    return plan.parts.back();
}

void CityWriter::collider(const std::string& group, glm::vec3 center, glm::vec3 size, bool trigger) {
    // Furniture whose centre falls in a clearway, borders included, loses its collider but is
    // still drawn and counted. A clearway holds min x, min z, max x, max z in x, y, z, w. Only the
    // centre is tested, so a collider centred just outside may reach in.
    if (group == "Props")
        for (const glm::vec4& r : layout.clearways)
            if (center.x >= r.x && center.x <= r.z && center.z >= r.y && center.z <= r.w) return;
    CityCollider c;
    c.group = group;
    c.center = center;
    c.size = size;
    c.trigger = trigger;
    // Other groups keep the collider's default prop value, even when written while a prop is open.
    if (group == "Props") c.prop = currentProp;
    plan.colliders.push_back(c);
}

// Places a part given in the frame's own coordinates. The centre is rotated here, but the size
// stays local because the yaw added to the part's angles turns it; swapping the size as well would
// turn it twice.
CityPart& CityWriter::local(const CityFrame& f, CityShape shape, CityLook look, glm::vec3 center, glm::vec3 size, Color c,
                            glm::vec3 euler) {
    return part(shape, look, f.point(center), size, c, euler + glm::vec3(0, static_cast<float>(f.yaw), 0));
}

// The visible box and its collider come from the same centre and size, so they coincide; without
// `solid` only the box is written.
CityPart& CityWriter::localBox(const CityFrame& f, glm::vec3 center, glm::vec3 size, Color c, bool solid) {
    if (solid) localCollider(f, center, size);
    return local(f, CityShape::Box, CityLook::Flat, center, size, c);
}

// collider() takes no angles, so the turn has to go into the size through extent(). This is exact
// for quarter turns only.
void CityWriter::localCollider(const CityFrame& f, glm::vec3 center, glm::vec3 size) {
    collider("Buildings", f.point(center), f.extent(size));
}

namespace {
// Rounds down to whole 3 m steps, with 3 as the least: 10.7 becomes 9, and 2 becomes 3, so a value
// under 3 grows.
float snap3(float v) { return std::max(3.0f, std::floor(v / 3.0f) * 3.0f); }

// A footprint shrunk to whole 3 m bays, so windows end at the corners.
CityRect snapFootprint(const CityRect& r) {
    // The cut is shared by both sides because the centre is kept: 13.5 x 20 becomes 12 x 18,
    // giving up 0.75 m at each side and 1 m at each end. A side under 3 m grows to 3.
    float w = snap3(r.width()), d = snap3(r.depth());
    glm::vec2 c = r.center();
    return {c.x - w / 2, c.y - d / 2, c.x + w / 2, c.y + d / 2};
}
} // namespace

// Writes a whole building: one or two wall blocks, plinth, ground floor, balconies and roof, then
// its entry in plan.buildings. The caller's stream decides the setback, the canopy and the large
// roof gear; the smaller dressing draws from a stream of the building's own, so changing the
// dressing leaves the buildings that follow in the block as they are.
void CityWriter::building(const std::string& name, const CityRect& foot, float height, Color facade, Color roof,
                          CityRandom& rng, bool allowSetback, const FacadeKit& asked) {
    const glm::vec2 c = foot.center();
    const float w = foot.width(), d = foot.depth();
    // A full atlas hands out its nearest tile: the lit windows must follow the tile's style.
    FacadeKit kit = asked;
    // The lookup also claims the tile, and reading the style back shows what was really given.
    // Below the atlas limit that is the style asked for.
    kit.style = plan.facades[static_cast<size_t>(plan.facadeIndex(facade, asked.style))].second;
    // The centre in quarter metres seeds the dressing, so the same building on the same spot is
    // dressed alike each time. The last number keeps the stream apart from others seeded by
    // position; houses use 31.
    CityRandom deco(layout.seed, static_cast<int>(c.x * 4), static_cast<int>(c.y * 4), 29);
    // One tier from y0 to y1. The walls stop 0.4 m short and, on a flat roof, a slab overhanging
    // by 0.3 m fills the rest: for 0 to 24 the walls are 23.6 m high, centred at 11.8, with the
    // slab from 23.6 to 24.
    auto block = [&](float x0, float z0, float x1, float z1, float y0, float y1) {
        part(CityShape::Walls, CityLook::Facade, {(x0 + x1) / 2, (y0 + y1 - 0.4f) / 2, (z0 + z1) / 2},
             {x1 - x0, y1 - y0 - 0.4f, z1 - z0}, facade)
            .style = kit.style;
        if (!kit.pitched) boxBetween({x0 - 0.3f, y1 - 0.4f, z0 - 0.3f}, {x1 + 0.3f, y1, z1 + 0.3f}, roof);
        colliderBetween("Buildings", {x0, y0, z0}, {x1, y1, z1});
        // An upper tier starts 0.4 m below its floor line, so that is added back: with y0 at 14.6
        // the windows start from 15, a whole multiple of 3, and stay in step with the floors.
        litWindows({x0, z0, x1, z1}, y0 < 0.1f ? 0.0f : y0 + 0.4f, y1 - 0.4f, kit.style, kit.litShare, deco, kit.shops);
    };
    float top = height;
    // The least side of 15 m leaves 9 m for the upper tier after 3 m is taken from either side.
    // The chance comes last, so buildings that do not qualify use no number from the stream.
    bool setback = allowSetback && height >= 24 && w >= 15 && d >= 15 && rng.chance(0.35f);
    if (setback) {
        // The step falls on a floor line at 50 to 70 percent of the height: 24 m gives a value
        // between 12 and 16.8, hence a lower tier of 12 or 15 m.
        float lower = snap3(height * rng.range(0.5f, 0.7f));
        block(foot.minX, foot.minZ, foot.maxX, foot.maxZ, 0, lower);
        // Begins 0.4 m lower, where the walls of the lower tier end, so the upper walls pass
        // through the roof slab and no gap shows at the step.
        block(foot.minX + 3, foot.minZ + 3, foot.maxX - 3, foot.maxZ - 3, lower - 0.4f, height);
    } else {
        block(foot.minX, foot.minZ, foot.maxX, foot.maxZ, 0, height);
    }
    // Plinth and, on some, a canopy over the ground floor's entrances; shops bring their own awnings.
    boxBetween({foot.minX - 0.15f, 0, foot.minZ - 0.15f}, {foot.maxX + 0.15f, 0.6f, foot.maxZ + 0.15f}, shade(facade, 0.72f));
    // The chance is drawn before shops are looked at, so buildings with and without shops take the
    // same number of values from the caller's stream.
    if (rng.chance(0.5f) && !kit.shops)
        boxBetween({foot.minX - 0.9f, 3.0f, foot.minZ - 0.9f}, {foot.maxX + 0.9f, 3.3f, foot.maxZ + 0.9f}, shade(roof, 1.1f));
    if (kit.shops) storefronts(foot, facade, kit, deco);
    // On a stepped building the balconies stop at half the height, rounded down to a floor. The
    // lower tier is at least that high, so none hangs in front of the recessed upper walls.
    if (kit.balconies) balconies(foot, setback ? snap3(height * 0.5f) : height, facade, kit, deco);
    if (kit.pitched) {
        // A steep roof over the long side, tiled in the roof colour, with a dormer or two.
        bool alongZ = d >= w;
        // The gable's ridge runs along its own z. When the building is longer in x, width and
        // depth change places and the part is turned by 90 degrees: 12 wide and 9 deep gives a
        // gable of 9.6 x 12.6 lying along x.
        glm::vec3 size = alongZ ? glm::vec3(w + 0.6f, 4.0f, d + 0.6f) : glm::vec3(d + 0.6f, 4.0f, w + 0.6f);
        part(CityShape::Gable, CityLook::Flat, {c.x, height + 2.0f, c.y}, size, roof, {0, alongZ ? 0.0f : 90.0f, 0});
        // Only the middle half of the footprint is solid, and only the lower 2 m of the 4 m roof:
        // a plain box inside the slopes rather than one standing out beyond them.
        colliderBetween("Buildings", {c.x - w * 0.25f, height, c.y - d * 0.25f}, {c.x + w * 0.25f, height + 2.0f, c.y + d * 0.25f});
        // The dormer sits on one slope, 22 percent of the short side away from the ridge, and its
        // small gable runs across the main one.
        if (deco.chance(0.6f)) {
            float side = deco.chance(0.5f) ? 1.0f : -1.0f;
            glm::vec3 at = alongZ ? glm::vec3(c.x + side * w * 0.22f, height + 1.4f, c.y) : glm::vec3(c.x, height + 1.4f, c.y + side * d * 0.22f);
            box(at, {1.6f, 1.6f, 1.6f}, shade(facade, 0.95f));
            part(CityShape::Gable, CityLook::Flat, at + glm::vec3(0, 1.15f, 0), {1.9f, 0.7f, 1.9f}, roof, {0, alongZ ? 90.0f : 0.0f, 0});
        }
        box({c.x + w * 0.3f, height + 3.2f, c.y - d * 0.2f}, {0.7f, 2.2f, 0.7f}, shade(roof, 0.75f)); // chimney
    }
    // Roof gear on the top, kept off the edges.
    if (w >= 12 && d >= 12 && !kit.pitched) {
        // Past a setback the roof begins 3 m further in, hence 4.5 instead of 1.5. The further 1.5
        // m below is half of the widest item, 3 m. The least sides still leave room to choose
        // from: 6 m at 12 m wide without a setback, 3 m at 15 m with one.
        float inner = setback ? 4.5f : 1.5f;
        float rx0 = foot.minX + inner + 1.5f, rx1 = foot.maxX - inner - 1.5f;
        float rz0 = foot.minZ + inner + 1.5f, rz1 = foot.maxZ - inner - 1.5f;
        int gear = 1 + rng.below(3);
        for (int i = 0; i < gear; ++i) {
            glm::vec3 at{rng.range(rx0, rx1), top, rng.range(rz0, rz1)};
            // `at` lies on the roof surface, so each item is raised by half of its own height to
            // stand on it, for example 1.3 for the 2.6 m box.
            switch (rng.below(3)) {
            case 0: box(at + glm::vec3(0, 0.6f, 0), {2.2f, 1.2f, 1.6f}, {0.70f, 0.72f, 0.75f}); break;
            case 1: part(CityShape::Cylinder, CityLook::Flat, at + glm::vec3(0, 1.2f, 0), {2.0f, 2.4f, 2.0f}, {0.80f, 0.78f, 0.72f}).segments = 8; break;
            default: box(at + glm::vec3(0, 1.3f, 0), {3.0f, 2.6f, 3.0f}, shade(facade, 0.85f)); break;
            }
        }
    }
    if (!kit.pitched) {
        // Small clutter may stand nearer the edge than the gear, and it draws from the dressing
        // stream, so it leaves the caller's numbers alone. On a stepped building the margin counts
        // from the outer footprint and so includes the 3 m step.
        float inner = setback ? 4.5f : 1.0f;
        roofClutter(foot.inset(inner), top, deco);
    }
    // For a pitched roof the recorded height is the top of its collider, 2 m above the walls, not
    // the ridge.
    plan.buildings.push_back({name, foot, height + (kit.pitched ? 2.0f : 0.0f)});
}

namespace {
struct Side {
    glm::vec2 a, b, n; // along the wall from a to b (as its texture runs), facing n
};
// The four walls in the order and direction the facade texture runs on them.
std::array<Side, 4> sidesOf(const CityRect& r) {
    // The order is also the order in which windows and shops draw their random numbers, so
    // rearranging the walls would redress every building.
    return {{{{r.minX, r.minZ}, {r.maxX, r.minZ}, {0, -1}},
             {{r.maxX, r.maxZ}, {r.minX, r.maxZ}, {0, 1}},
             {{r.minX, r.maxZ}, {r.minX, r.minZ}, {-1, 0}},
             {{r.maxX, r.minZ}, {r.maxX, r.maxZ}, {1, 0}}}};
}
// The turn about y that brings +z onto the normal: (0, 1) gives 0, (1, 0) gives 90, (-1, 0) gives
// -90 and (0, -1) gives 180.
float yawOf(glm::vec2 n) { return glm::degrees(std::atan2(n.x, n.y)); }
// Whether a wall looks onto the street: close to the pavement's edge on its side.
bool facesStreet(const Side& s, const CityRect& foot, const CityRect& street) {
    // Without a street rectangle every wall counts as facing the street.
    if (street.empty()) return true;
    // The normal picks which side to measure: the distance from this wall out to the street
    // rectangle's edge on the same side. For blocks that rectangle is the paved pad, so a wall set
    // back 9 m or more from the kerb gets no shops or balconies.
    float gap = s.n.y < 0 ? foot.minZ - street.minZ : s.n.y > 0 ? street.maxZ - foot.maxZ : s.n.x < 0 ? foot.minX - street.minX : street.maxX - foot.maxX;
    return gap < 9.0f;
}
// Lights' own colours; the glow's emission is added on top, so they come out warm and bright.
constexpr Color kWarmLight{0.80f, 0.60f, 0.30f};
constexpr Color kLights[] = {{0.80f, 0.60f, 0.30f}, {0.85f, 0.72f, 0.48f}, {0.74f, 0.50f, 0.24f}, {0.58f, 0.66f, 0.80f}};
constexpr Color kAwnings[] = {{0.80f, 0.22f, 0.20f}, {0.18f, 0.50f, 0.36f}, {0.20f, 0.38f, 0.66f}, {0.93f, 0.70f, 0.20f},
                              {0.88f, 0.46f, 0.18f}, {0.16f, 0.55f, 0.58f}, {0.92f, 0.90f, 0.84f}, {0.55f, 0.25f, 0.45f}};
constexpr Color kSigns[] = {{0.85f, 0.15f, 0.15f}, {0.10f, 0.30f, 0.60f}, {0.15f, 0.15f, 0.18f}, {0.95f, 0.75f, 0.10f},
                            {0.10f, 0.50f, 0.30f}, {0.92f, 0.92f, 0.90f}};
// Of the windows dark by day, the share that lights up at dusk.
constexpr float kEveningShare = 0.25f;
// The length of the list comes from its type, so adding a colour widens the draw by itself. It
// also changes which colours the existing numbers pick.
template <size_t N> Color pick(const Color (&list)[N], CityRandom& r) { return list[static_cast<size_t>(r.below(static_cast<int>(N)))]; }
} // namespace

// A quad lies flat in x and z; the pitch of 90 degrees stands it up, so size.y becomes its height,
// and the yaw turns it towards the normal. The normal's y is ignored: panes are always upright.
void CityWriter::pane(glm::vec3 center, glm::vec2 size, glm::vec3 normal, Color c, CityLook look) {
    part(CityShape::Quad, look, center, {size.x, 0, size.y}, c, {90, yawOf({normal.x, normal.z}), 0});
}

// Puts a pane over some windows of the four walls between heights y0 and y1, in bays and floors of
// 3 m counted as the facade texture counts them. A window is lit by day with the chance `share`,
// or else perhaps at dusk.
void CityWriter::litWindows(const CityRect& r, float y0, float y1, WindowStyle style, float share, CityRandom& deco, bool skipGround) {
    const WindowCell cell = windowCell(style);
    // Whole floors only; the 0.01 absorbs rounding. Walls from 0 to 23.6 give floors 0 to 6, as
    // 23.6 / 3 rounds down to 7 and `last` is not included: the floor cut by the roof slab stays
    // dark. An upper tier from 15 starts at floor 5.
    int first = std::max(skipGround ? 1 : 0, static_cast<int>(std::ceil(y0 / 3.0f - 0.01f)));
    int last = static_cast<int>(std::floor(y1 / 3.0f + 0.01f)); // floors below this
    // The windows that light up at dusk come from a stream of their own: the day's dressing
    // stays as it is.
    CityRandom evening(layout.seed, static_cast<int>(r.minX * 4) ^ static_cast<int>(y0 * 8), static_cast<int>(r.minZ * 4), 53);
    for (const Side& s : sidesOf(r)) {
        glm::vec2 dir = s.b - s.a;
        float len = glm::length(dir);
        dir /= len;
        // Walls are expected in whole 3 m bays. The small addition keeps a wall of 11.999 m at its
        // four bays, and a remainder at the end gets no window.
        int bays = static_cast<int>(len / 3.0f + 0.01f);
        for (int f = first; f < last; ++f)
            for (int k = 0; k < bays; ++k) {
                const bool day = deco.chance(share);
                // The evening stream is asked only about windows the day left dark, so a window
                // gets at most one pane.
                if (!day && !evening.chance(kEveningShare)) continue;
                // The stream that lit the window also chooses its half and colour. Taking those
                // from `deco` for evening windows would shift each later choice of the day's
                // dressing.
                CityRandom& rng = day ? deco : evening;
                // The pane is 0.08 m smaller than the window on each side, which leaves a dark rim
                // showing around the light.
                float x0 = cell.x0 + 0.08f, x1 = cell.x1 - 0.08f;
                if (style == WindowStyle::Ribbon) {
                    // A lit office is half a bay of the band.
                    x0 = rng.chance(0.5f) ? 0.15f : 1.55f;
                    x1 = x0 + 1.3f;
                }
                // Tall windows end lower, by 0.3 of their width: 1.1 m wide takes off 0.33, so the
                // pane stops at 2.19 instead of 2.52.
                float top = cell.y1 - 0.08f - (style == WindowStyle::Tall ? (cell.x1 - cell.x0) * 0.3f : 0.0f);
                // Bay k starts 3k metres from the wall's first corner; a Punched window in bay 2
                // is centred 7.5 m along. The 0.04 m outward keeps the pane from lying in the same
                // plane as the wall, where the two would flicker.
                glm::vec2 m = s.a + dir * (static_cast<float>(k) * 3.0f + (x0 + x1) / 2) + s.n * 0.04f;
                // The pane's middle height: for a Punched window on floor 1 it is 3 + (0.98 +
                // 2.32) / 2 = 4.65.
                float y = static_cast<float>(f) * 3.0f + (cell.y0 + 0.08f + top) / 2;
                pane({m.x, y, m.y}, {x1 - x0, top - cell.y0 - 0.08f}, {s.n.x, 0, s.n.y}, pick(kLights, rng),
                     day ? CityLook::Glow : CityLook::EveningGlow);
                ++(day ? plan.litWindows : plan.eveningWindows);
            }
    }
}

// Lines each wall that faces the street with shops: pilasters, glass, a door, perhaps an awning,
// and signs. These are thin pieces laid in front of the ground floor, which litWindows leaves dark
// when the kit has shops.
void CityWriter::storefronts(const CityRect& foot, Color facade, const FacadeKit& kit, CityRandom& deco) {
    for (const Side& s : sidesOf(foot)) {
        if (!facesStreet(s, foot, kit.street)) continue;
        glm::vec2 dir = s.b - s.a;
        float len = glm::length(dir);
        // A wall under 6 m gets no shop. The test stands before the division, so a wall of no
        // length is never normalised.
        if (len < 6) continue;
        dir /= len;
        const glm::vec3 n{s.n.x, 0, s.n.y};
        const float yaw = yawOf(s.n);
        // Shops are about 7.5 m wide and stretched to fill the wall: 18 m gives 2 shops of 9 m, 12
        // m gives 2 of 6 m.
        int units = std::max(1, static_cast<int>(std::round(len / 7.5f)));
        float uw = len / static_cast<float>(units);
        // Turns a distance along the wall, a distance out from it and a height into a world
        // position. The small outward distances set the order of the layers; two pieces with equal
        // ones would lie in one plane and flicker.
        auto at = [&](float along, float out, float y) {
            glm::vec2 p = s.a + dir * along + s.n * out;
            return glm::vec3(p.x, y, p.y);
        };
        // One pilaster more than there are shops, so both ends of the wall are closed.
        for (int i = 0; i <= units; ++i) // pilasters between the shops
            part(CityShape::Walls, CityLook::Flat, at(static_cast<float>(i) * uw, 0.12f, 1.65f), glm::vec3(0.5f, 3.3f, 0.24f), shade(facade, 0.78f),
                 {0, yaw, 0});
        for (int i = 0; i < units; ++i) {
            // The 0.7 m taken off makes room for half a pilaster of 0.5 m on either side and 0.1 m
            // of wall beside it.
            float mid = (static_cast<float>(i) + 0.5f) * uw, w = uw - 0.7f;
            // Flat panes stand in for glass, door and board: the wall hides their backs.
            pane(at(mid, 0.06f, 1.65f), {w, 2.1f}, n, cityColors::shopGlass);
            // The light lies between the glass at 0.06 and the door at 0.13, so the door still
            // shows dark in front of a lit window.
            if (deco.chance(0.55f)) pane(at(mid, 0.1f, 1.55f), {w - 0.3f, 1.7f}, n, pick(kLights, deco), CityLook::Glow);
            pane(at(mid, 0.13f, 1.15f), {1.1f, 2.3f}, n, shade(facade, 0.5f)); // the door
            // The awning is 1.4 m deep and centred 0.7 m out, so it starts near the wall. Tilted
            // by 22 degrees, its front edge comes to about 1.35 m out, and the strip hanging there
            // sits just beyond it, in a darker shade of the same colour.
            if (deco.chance(0.7f)) {
                Color a = pick(kAwnings, deco);
                part(CityShape::Box, CityLook::Flat, at(mid, 0.7f, 2.95f), {w, 0.08f, 1.4f}, a, {22, yaw, 0});
                pane(at(mid, 1.36f, 2.58f), {w, 0.3f}, n, shade(a, 0.8f));
            }
            // The shop's name board, lit on some.
            Color sign = pick(kSigns, deco);
            // Boards take 80 percent of the shop's width up to 4.5 m: a 5 m front gets 4 m, a 6.8
            // m front stops at 4.5.
            float sw = std::min(w * 0.8f, 4.5f);
            pane(at(mid, 0.08f, 3.55f), {sw, 0.6f}, n, sign);
            if (deco.chance(0.5f)) pane(at(mid, 0.11f, 3.55f), {sw * 0.7f, 0.26f}, n, deco.chance(0.5f) ? Color::white() : kWarmLight, CityLook::Glow);
            if (deco.chance(0.2f)) {
                // A blade sign standing out over the pavement.
                glm::vec3 b = at(static_cast<float>(i) * uw + 0.4f, 0.75f, 4.6f);
                // The board stands out from the wall, so its thin side runs along the wall: z for
                // a wall facing x, x for one facing z.
                glm::vec3 size = std::abs(n.x) > 0.5f ? glm::vec3(1.1f, 1.4f, 0.12f) : glm::vec3(0.12f, 1.4f, 1.1f);
                box(b, size, pick(kSigns, deco));
                // Both faces are lit. Half the board is 0.06 m thick, so 0.07 puts each pane 0.01
                // m in front of its face.
                pane(b + glm::vec3(dir.x, 0, dir.y) * 0.07f, {0.8f, 1.0f}, glm::vec3(dir.x, 0, dir.y), kWarmLight, CityLook::Glow);
                pane(b - glm::vec3(dir.x, 0, dir.y) * 0.07f, {0.8f, 1.0f}, -glm::vec3(dir.x, 0, dir.y), kWarmLight, CityLook::Glow);
            }
        }
    }
}

// Hangs balconies on one wall only, the longest that faces the street; of equal walls the first is
// taken. Nothing is written if no wall faces the street or the wall has fewer than three bays.
void CityWriter::balconies(const CityRect& foot, float height, Color facade, const FacadeKit& kit, CityRandom& deco) {
    const Side* best = nullptr;
    // `best` points into this array, so it must be a named local that outlives the loop; looping
    // over the call's result directly would leave the pointer dangling.
    auto sides = sidesOf(foot);
    float bestLen = 0;
    for (const Side& s : sides)
        if (facesStreet(s, foot, kit.street) && glm::length(s.b - s.a) > bestLen) best = &s, bestLen = glm::length(s.b - s.a);
    if (!best) return;
    glm::vec2 dir = (best->b - best->a) / bestLen;
    const float yaw = yawOf(best->n);
    const Color slab = deco.chance(0.5f) ? Color{0.92f, 0.91f, 0.88f} : shade(facade, 0.85f);
    const bool iron = kit.style == WindowStyle::Tall;
    // Two columns of them, a bay in from either end, up to the sixth floor.
    int bays = static_cast<int>(bestLen / 3.0f + 0.01f);
    if (bays < 3) return;
    // With three bays both columns would be bay 1, so only one is kept; otherwise two balconies
    // would fill the same space. Six bays give columns 1 and 4.
    const std::vector<int> columns = bays - 2 > 1 ? std::vector<int>{1, bays - 2} : std::vector<int>{1};
    // Starts above the ground floor, and the whole floor must fit under the height: 15 m allows
    // floors 1 to 4, 24 m reaches the cap of 6.
    for (int f = 1; f <= 6 && static_cast<float>(f + 1) * 3.0f <= height; ++f)
        for (int k : columns) {
            // Centred in its bay and 0.55 m out, half the depth of 1.1 m, so the back of the
            // balcony meets the wall.
            glm::vec2 p = best->a + dir * (static_cast<float>(k) * 3.0f + 1.5f) + best->n * 0.55f;
            float y = static_cast<float>(f) * 3.0f;
            // Tall windows get a thin slab with a dark rail near its outer edge; other styles get
            // one solid box that is floor and parapet together.
            if (iron) {
                part(CityShape::Box, CityLook::Flat, {p.x, y + 0.05f, p.y}, {2.5f, 0.12f, 1.1f}, cityColors::stone, {0, yaw, 0});
                glm::vec2 q = p + best->n * 0.5f;
                part(CityShape::Box, CityLook::Flat, {q.x, y + 0.55f, q.y}, {2.5f, 0.9f, 0.05f}, cityColors::dark, {0, yaw, 0});
            } else {
                part(CityShape::Box, CityLook::Flat, {p.x, y + 0.45f, p.y}, {2.6f, 1.0f, 1.1f}, slab, {0, yaw, 0});
            }
        }
}

// Scatters small things over a flat roof. Areas under 6 m either way are left bare, so after the
// 1.5 m margins below at least 3 m remains to place them in.
void CityWriter::roofClutter(const CityRect& area, float top, CityRandom& deco) {
    if (area.width() < 6 || area.depth() < 6) return;
    // One item, plus one for each full 240 square metres, up to 4: 18 x 18 m is 324 and gives 2.
    int items = std::min(1 + static_cast<int>(area.width() * area.depth() / 240.0f), 4);
    for (int i = 0; i < items; ++i) {
        // `top` is the roof surface; the pieces below are raised from it by half their height, or
        // by the height of what they stand on.
        glm::vec3 at{deco.range(area.minX + 1.5f, area.maxX - 1.5f), top, deco.range(area.minZ + 1.5f, area.maxZ - 1.5f)};
        switch (deco.below(5)) {
        case 0: // air-conditioning unit with its fan
            box(at + glm::vec3(0, 0.45f, 0), {1.3f, 0.9f, 1.0f}, cityColors::metal);
            part(CityShape::Quad, CityLook::Flat, at + glm::vec3(0, 0.91f, 0), {0.7f, 0, 0.7f}, cityColors::dark); // the fan
            break;
        case 1: { // water tank on legs, with a conical lid
            part(CityShape::Walls, CityLook::Flat, at + glm::vec3(0, 0.8f, 0), {1.5f, 1.6f, 1.5f}, cityColors::dark); // the stand
            Color wood = deco.chance(0.5f) ? Color{0.55f, 0.40f, 0.28f} : Color{0.72f, 0.72f, 0.70f};
            // Stacked without gaps: stand from 0 to 1.6 m, tank from 1.6 to 3.6, lid from 3.6 to
            // 4.3. A change of one height must move the pieces above it.
            part(CityShape::Cylinder, CityLook::Flat, at + glm::vec3(0, 2.6f, 0), {2.3f, 2.0f, 2.3f}, wood).segments = 8;
            part(CityShape::Cone, CityLook::Flat, at + glm::vec3(0, 3.95f, 0), {2.4f, 0.7f, 2.4f}, shade(wood, 0.8f)).segments = 8;
            break;
        }
        case 2: // antenna mast with cross bars
            box(at + glm::vec3(0, 2.5f, 0), {0.08f, 5.0f, 0.08f}, cityColors::dark);
            box(at + glm::vec3(0, 4.2f, 0), {1.4f, 0.05f, 0.05f}, cityColors::dark);
            box(at + glm::vec3(0, 3.5f, 0), {0.05f, 0.05f, 1.0f}, cityColors::dark);
            break;
        case 3: // stair house with its door
            box(at + glm::vec3(0, 1.3f, 0), {2.6f, 2.6f, 3.0f}, cityColors::concrete);
            // The stair house ends 1.5 m from its middle, so the door's centre at 1.52 makes it
            // stand slightly proud of the wall.
            box(at + glm::vec3(0, 1.05f, -1.52f), {0.9f, 2.0f, 0.05f}, cityColors::dark);
            break;
        default: // a row of vents
            for (int v = 0; v < 2; ++v)
                part(CityShape::Cylinder, CityLook::Flat, at + glm::vec3(static_cast<float>(v) * 0.7f, 0.35f, 0), {0.35f, 0.7f, 0.35f},
                     cityColors::metal)
                    .segments = 5;
            break;
        }
    }
}

// `b` is the point on the ground, as for the other furniture. The scope opens before any part or
// collider, since both copy the current prop number when they are written.
void CityWriter::bin(glm::vec3 b) {
    PropScope prop(*this);
    part(CityShape::Cylinder, CityLook::Flat, b + glm::vec3(0, 0.45f, 0), {0.5f, 0.9f, 0.5f}, {0.20f, 0.36f, 0.26f}).segments = 6;
    part(CityShape::Quad, CityLook::Flat, b + glm::vec3(0, 0.91f, 0), {0.4f, 0, 0.4f}, cityColors::dark); // the opening
    collider("Props", b + glm::vec3(0, 0.5f, 0), {0.5f, 1.0f, 0.5f});
    ++plan.propCount;
}

// The barrel reaches 0.7 m and the cap 0.9. The collider follows the barrel, so the cross piece
// sticks out of it a little.
void CityWriter::hydrant(glm::vec3 b) {
    PropScope prop(*this);
    constexpr Color red{0.80f, 0.16f, 0.14f};
    part(CityShape::Cylinder, CityLook::Flat, b + glm::vec3(0, 0.35f, 0), {0.26f, 0.7f, 0.26f}, red).segments = 5;
    part(CityShape::Cone, CityLook::Flat, b + glm::vec3(0, 0.8f, 0), {0.28f, 0.2f, 0.28f}, red).segments = 5;
    box(b + glm::vec3(0, 0.45f, 0), {0.45f, 0.1f, 0.1f}, shade(red, 0.8f));
    collider("Props", b + glm::vec3(0, 0.4f, 0), {0.3f, 0.8f, 0.3f});
    ++plan.propCount;
}

// `toward` should be a horizontal unit vector along x or z: it decides which side of the plate is
// thin and moves the plate to the front of the post. At 0.06 m out the plate's back just touches
// the post, whose half width is 0.04.
void CityWriter::signPost(glm::vec3 b, glm::vec3 toward, Color face) {
    PropScope prop(*this);
    box(b + glm::vec3(0, 1.3f, 0), {0.08f, 2.6f, 0.08f}, cityColors::metal);
    glm::vec3 size = std::abs(toward.x) > 0.5f ? glm::vec3(0.05f, 0.6f, 0.6f) : glm::vec3(0.6f, 0.6f, 0.05f);
    box(b + glm::vec3(0, 2.35f, 0) + toward * 0.06f, size, face);
    collider("Props", b + glm::vec3(0, 1.3f, 0), {0.12f, 2.6f, 0.12f});
    ++plan.propCount;
}

// A cottage of two floors with a gabled roof, door, porch and sometimes a chimney. As in
// building(), the caller's stream decides the larger shape, here the chimney, while windows and
// door side come from a stream of the house's own.
void CityWriter::house(const CityRect& foot, Color facade, Color roof, CityRandom& rng) {
    const float wall = 6.0f;
    // Called for its effect only: it makes sure the facade has a tile before a part refers to it.
    plan.facadeIndex(facade, WindowStyle::Cottage);
    glm::vec2 c = foot.center();
    part(CityShape::Walls, CityLook::Facade, {c.x, wall / 2, c.y}, {foot.width(), wall, foot.depth()}, facade).style = WindowStyle::Cottage;
    CityRandom deco(layout.seed, static_cast<int>(c.x * 4), static_cast<int>(c.y * 4), 31);
    litWindows(foot, 0, wall, WindowStyle::Cottage, 0.18f, deco, false);
    // A front door and a porch roof on the south or north face.
    float doorZ = deco.chance(0.5f) ? foot.minZ : foot.maxZ, out = doorZ == foot.minZ ? -1.0f : 1.0f;
    // `out` is the direction away from the house at the chosen end, so the same formula puts the
    // door just outside the wall at either end, and the porch beyond it.
    pane({c.x, 1.05f, doorZ + out * 0.04f}, {1.0f, 2.1f}, {0, 0, out}, {0.45f, 0.30f, 0.22f});
    box({c.x, 2.5f, doorZ + out * 0.6f}, {2.4f, 0.12f, 1.2f}, shade(roof, 0.9f));
    bool ridgeAlongZ = foot.depth() >= foot.width();
    // The ridge follows the longer side. For a ridge along x the sizes change places and the part
    // is turned by 90 degrees, as in building().
    glm::vec3 roofSize = ridgeAlongZ ? glm::vec3(foot.width() + 0.8f, 3.0f, foot.depth() + 0.8f)
                                     : glm::vec3(foot.depth() + 0.8f, 3.0f, foot.width() + 0.8f);
    part(CityShape::Gable, CityLook::Flat, {c.x, wall + 1.5f, c.y}, roofSize, roof, {0, ridgeAlongZ ? 0.0f : 90.0f, 0});
    boxBetween({foot.minX - 0.1f, 0, foot.minZ - 0.1f}, {foot.maxX + 0.1f, 0.5f, foot.maxZ + 0.1f}, shade(facade, 0.7f));
    if (rng.chance(0.6f)) {
        // A chimney on one side of the ridge.
        float side = rng.chance(0.5f) ? -1.0f : 1.0f;
        // The chimney goes a fifth of the short side away from the ridge. It spans 7.6 to 9.6 m,
        // so it starts inside the roof and ends 0.6 m above the ridge at 9.
        glm::vec3 at = ridgeAlongZ ? glm::vec3(c.x + side * foot.width() * 0.2f, wall + 2.6f, c.y + foot.depth() * 0.25f)
                                   : glm::vec3(c.x + foot.width() * 0.25f, wall + 2.6f, c.y + side * foot.depth() * 0.2f);
        box(at, {0.8f, 2.0f, 0.8f}, shade(roof, 0.8f));
    }
    // One box up to the ridge, without following the slopes; the same 9 m is recorded as the
    // building's height.
    colliderBetween("Buildings", {foot.minX, 0, foot.minZ}, {foot.maxX, wall + 3.0f, foot.maxZ});
    plan.buildings.push_back({"House", foot, wall + 3.0f});
}

// A plain hall of flat walls under a gable 2 m high. It uses no facade tile, so sheds in any
// colour take no space in the atlas.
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
    // Doors are centred in equal shares of the length: one at 0.5, two at 0.25 and 0.75. Each is 5
    // m wide and stands 0.15 m out from the maxX face, or from the minZ face when the shed lies
    // along x.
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

// `s` scales the whole tree, its height above `base` included, so it stays on the ground. At 1 the
// trunk reaches 2.2 m and the crown begins at 1.9 m for the round form or 1.6 m for the cone,
// overlapping the trunk. Only the trunk is solid; the crown has no collider.
void CityWriter::tree(glm::vec3 base, float s, CityRandom& rng) {
    PropScope prop(*this);
    static constexpr Color leaves[] = {{0.36f, 0.62f, 0.32f}, {0.30f, 0.55f, 0.30f}, {0.45f, 0.66f, 0.30f}, {0.26f, 0.50f, 0.32f}};
    // Takes two values from the stream, colour and crown, whichever form comes out; the draws that
    // follow for the block depend on that number.
    Color leaf = leaves[rng.below(4)];
    part(CityShape::Cylinder, CityLook::Flat, base + glm::vec3(0, 1.1f * s, 0), glm::vec3(0.35f, 2.2f, 0.35f) * s, cityColors::trunk).segments = 4;
    if (rng.chance(0.7f))
        part(CityShape::Sphere, CityLook::Flat, base + glm::vec3(0, 3.4f * s, 0), glm::vec3(3.2f, 3.0f, 3.2f) * s, leaf).segments = 5;
    else
        part(CityShape::Cone, CityLook::Flat, base + glm::vec3(0, 3.8f * s, 0), glm::vec3(2.8f, 4.4f, 2.8f) * s, shade(leaf, 0.85f)).segments = 5;
    collider("Props", base + glm::vec3(0, 1.2f * s, 0), glm::vec3(0.45f, 2.4f, 0.45f) * s);
    ++plan.treeCount;
}

// Draws a lamp post and records it in plan.lamps with the caller's kerb, drop and back unchanged.
// `toward` points at the road and must not be zero, as it is normalised; the arm and head are
// built along x or z only.
void CityWriter::lamp(glm::vec3 base, glm::vec3 toward, float kerb, float drop, float back) {
    PropScope prop(*this);
    toward = glm::normalize(toward);
    plan.lamps.push_back({base, toward, kerb, drop, back});
    box(base + glm::vec3(0, 3.0f, 0), {0.18f, 6.0f, 0.18f}, cityColors::dark);
    // The arm is 1.6 m long and centred 0.8 m out, so it starts at the post and carries the head,
    // which is centred at 1.5 m.
    glm::vec3 arm = base + toward * 0.8f + glm::vec3(0, 5.9f, 0);
    glm::vec3 armSize = std::abs(toward.x) > 0.5f ? glm::vec3(1.6f, 0.12f, 0.12f) : glm::vec3(0.12f, 0.12f, 1.6f);
    box(arm, armSize, cityColors::dark);
    glm::vec3 headSize = std::abs(toward.x) > 0.5f ? glm::vec3(0.7f, 0.16f, 0.34f) : glm::vec3(0.34f, 0.16f, 0.7f);
    box(base + toward * 1.5f + glm::vec3(0, 5.8f, 0), headSize, cityColors::lampHead);
    // The quad is turned by 180 degrees to face down. The head ends at 5.72 m, so 5.71 puts the
    // light just under it.
    part(CityShape::Quad, CityLook::Glow, base + toward * 1.5f + glm::vec3(0, 5.71f, 0), {headSize.x * 0.8f, 0, headSize.z * 0.8f},
         {1.0f, 0.92f, 0.72f}, {180, 0, 0}); // the lit underside
    collider("Props", base + glm::vec3(0, 3.0f, 0), {0.3f, 6.0f, 0.3f});
    ++plan.lampCount;
}

// `yaw` must be 0, 90, 180 or 270: the frame moves the pieces only for those, while the pieces
// themselves would turn by any angle and the car would come apart. The front looks along local +z,
// and `c` is on the ground.
void CityWriter::car(glm::vec3 c, float yaw, Color body, bool solid) {
    PropScope prop(*this);
    CityFrame f{c, static_cast<int>(yaw)};
    local(f, CityShape::Box, CityLook::Flat, {0, 0.72f, 0}, {1.9f, 0.75f, 4.2f}, body);
    local(f, CityShape::Box, CityLook::Flat, {0, 1.40f, -0.2f}, {1.7f, 0.62f, 2.2f}, cityColors::glass);
    // A wheel is a cylinder rolled by 90 degrees onto its side. Its centre is at half of its 0.72
    // m diameter, so it touches the ground.
    for (float x : {-0.82f, 0.82f})
        for (float z : {-1.3f, 1.3f})
            local(f, CityShape::Cylinder, CityLook::Flat, {x, 0.36f, z}, {0.72f, 0.3f, 0.72f}, cityColors::dark, {0, 0, 90}).segments = 5;
    // This collider gets no angles, so a car standing along x needs its length and width swapped.
    if (solid) collider("Props", c + glm::vec3(0, 0.85f, 0), f.extent({1.9f, 1.7f, 4.2f}));
    ++plan.carCount;
}

// The back rest is at local -z, so someone sitting looks along +z, which `yaw` turns as in the
// frame. The same four angles apply as for a car.
void CityWriter::bench(glm::vec3 c, float yaw) {
    PropScope prop(*this);
    CityFrame f{c, static_cast<int>(yaw)};
    local(f, CityShape::Box, CityLook::Flat, {0, 0.45f, 0}, {1.8f, 0.1f, 0.5f}, {0.55f, 0.38f, 0.25f});
    local(f, CityShape::Box, CityLook::Flat, {0, 0.75f, -0.22f}, {1.8f, 0.5f, 0.08f}, {0.55f, 0.38f, 0.25f});
    for (float x : {-0.75f, 0.75f}) local(f, CityShape::Box, CityLook::Flat, {x, 0.2f, 0}, {0.1f, 0.4f, 0.45f}, cityColors::dark);
    collider("Props", c + glm::vec3(0, 0.5f, 0), f.extent({1.8f, 1.0f, 0.55f}));
    ++plan.propCount;
}

// ---- the city ----

namespace {

// The pitch in degrees that makes local +z climb by `rise` over `run`. The sign is found by
// turning a vector and looking whether it went up, so it holds whichever way the rotation counts.
// 3 m over 40 m gives about 4.3 degrees.
float pitchUp(float rise, float run) {
    float a = glm::degrees(std::atan2(rise, run));
    glm::vec3 f = Transform::quatFromEuler({a, 0, 0}) * glm::vec3(0, 0, 1);
    return f.y >= 0 ? a : -a;
}

// Holds the state of one planning pass: the grid lines, the ground reserved by landmarks, and the
// plan being filled. It keeps only a reference to the layout, which must outlive it, and run()
// moves the plan out, so one object serves one run.
class Planner {
public:
    explicit Planner(const CityLayout& l) : L(l), w(plan, l) {
        W = L.grid.roadWidth;
        P = L.grid.pavementWidth;
        R = L.ringDistance;
        E = L.groundExtent;
        // Wide enough in x to cross any block, so cutting it out of a block splits only along z.
        riverBand = {-1e6f, L.river.south, 1e6f, L.river.north};
    }

    // The order matters. Roads and blocks need the grid lines; blocks keep off the rectangles
    // gathered from landmarks; the ground leaves out the patches landmarks ask for. Moving the
    // landmarks later would let buildings and grass cover them.
    CityPlan run() {
        gridLines();
        for (const CityLandmark& l : L.landmarks) {
            CityFrame f{l.position, l.facing};
            // Points and the bridge sit on roads; they reserve no ground.
            if (l.kind != "point" && l.kind != "bridge") landmarkRects.push_back(f.rect({0, 0}, {l.size.x, l.size.z}));
            CityAnchor a{l.name, l.position, static_cast<float>(l.facing), writeLandmark(w, l)};
            // A point given in the layout wins over one of the same name that the landmark's
            // writer returned; other names are added.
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
        // The plan is a member, so without the move the return would copy it.
        return std::move(plan);
    }

private:
    // Lists the centre lines of the roads: the ring at -R, the grid, the ring at +R. Roads and
    // blocks are built between neighbours in these lists, so the values must rise, which needs the
    // grid to lie inside the ring.
    void gridLines() {
        xs.push_back(-R);
        // The 0.01 keeps the last line when repeated addition ends slightly above the maximum.
        // From -80 to 80 by 40 gives five lines.
        for (float x = L.grid.min; x <= L.grid.max + 0.01f; x += L.grid.spacing) xs.push_back(x);
        xs.push_back(R);
        for (float z : xs)
            // A street along the river would run in the water: the river takes its place.
            if (!(z + W / 2 > L.river.south - 4 && z - W / 2 < L.river.north + 4)) zs.push_back(z);
    }

    // True for the grid's own lines and false for the ring road, whose lines lie at exactly R; the
    // metre is tolerance.
    bool inner(float v) const { return std::abs(v) < R - 1; }

    // A stretch of road along z (alongX false) or x, from s0 to s1 on the line at `line`.
    void roadPiece(float line, float s0, float s1, bool alongX) {
        // Nothing is laid where crossings or ramps have used up the stretch, when s1 comes out at
        // or below s0.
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
    // Zebra stripes across the road in [s0, s0 + 4] (dir +1) or [s0 - 4, s0] (dir -1), then the
    // stop line across the lane coming up to them. Returns the length of road it takes.
    float crossing(float line, float s0, float dir, bool alongX) {
        auto across = [&](float a0, float a1, float b0, float b1, Color c) {
            // a: along the road, b: across it.
            float lo = std::min(a0, a1), hi = std::max(a0, a1);
            // With `dir` at -1 the two ends arrive in falling order; sorting them keeps the
            // rectangle from having a negative size.
            flatPiece(alongX ? CityRect{lo, b0, hi, b1} : CityRect{b0, lo, b1, hi}, c);
        };
        float b0 = line - W / 2;
        across(s0, s0 + dir * 0.5f, b0, b0 + W, cityColors::asphalt);
        across(s0 + dir * 3.5f, s0 + dir * 4.5f, b0, b0 + W, cityColors::asphalt);
        // Traffic keeps right: the lane arriving here is the one on its right going against `dir`.
        const bool lowHalf = alongX ? dir < 0 : dir > 0;
        // Only the arriving lane gets the stop line, and the other half of the strip is filled
        // with asphalt below, so the surface has neither a hole nor an overlap.
        const float half0 = lowHalf ? b0 : line, half1 = lowHalf ? line : b0 + W;
        across(s0 + dir * 4.5f, s0 + dir * 5.0f, half0, half1, cityColors::marking);
        across(s0 + dir * 4.5f, s0 + dir * 5.0f, lowHalf ? line : b0, lowHalf ? b0 + W : line, cityColors::asphalt);
        // Stripes are about a metre wide and stretched to fit: a 12 m road has 12 of 1 m, a 7.5 m
        // road 7 of about 1.07 m.
        int stripes = static_cast<int>(W / 1.0f);
        float step = W / static_cast<float>(stripes);
        for (int i = 0; i < stripes; ++i) {
            // White and asphalt alternate, and both outermost stripes stay asphalt: of 12 stripes
            // 1, 3, 5, 7 and 9 are white, while 11 is not.
            bool white = i % 2 == 1 && i != stripes - 1;
            across(s0 + dir * 0.5f, s0 + dir * 3.5f, b0 + step * static_cast<float>(i), b0 + step * static_cast<float>(i + 1),
                   white ? cityColors::marking : cityColors::asphalt);
        }
        // The road rectangle covers the 5 m taken here, because roadPiece records only what is
        // left between the crossings.
        plan.roads.push_back(rectOf(line, std::min(s0, s0 + dir * 5), std::max(s0, s0 + dir * 5), alongX));
        return 5.0f;
    }

    // A flat street between two junctions, with crossings at inner junctions and parked cars.
    void street(float line, float s0, float s1, bool alongX, bool crossStart, bool crossEnd, bool parking, int salt) {
        // a, b: where the parking bays are counted from (unchanged by the markings' length).
        float a = s0, b = s1, ra = s0, rb = s1;
        // A crossing needs more than 12 m of street, and the second is measured after the first
        // has taken its share: 14 m gets one at the start, which leaves 10 and so none at the end.
        // With both, a street from 0 to 60 is paved from 5 to 55, and the parking count runs from
        // 4 to 56.
        if (crossStart && b - a > 12) {
            ra += crossing(line, a, 1, alongX);
            a += 4;
        }
        if (crossEnd && b - a > 12) {
            rb -= crossing(line, b, -1, alongX);
            b -= 4;
        }
        roadPiece(line, ra, rb, alongX);
        if (!parking) return;
        // Seeded by the street's own position, so its parked cars do not change when another
        // street does.
        CityRandom rng(L.seed, static_cast<int>(line), static_cast<int>(s0), salt);
        for (float side : {-1.0f, 1.0f})
            for (float t = a + 6; t < b - 6; t += 6.5f) {
                if (!rng.chance(L.streets.parkedCarChance)) continue;
                // The car's centre lies 1.5 m inside the road's edge, on either side.
                float lateral = line + side * (W / 2 - 1.5f);
                glm::vec3 c = alongX ? glm::vec3(t, 0, lateral) : glm::vec3(lateral, 0, t);
                // Cars face the way traffic runs on their side, the same right-hand rule as for
                // the stop lines: on a street along x the lower side looks to +x. The four values
                // are the ones CityFrame can rotate.
                float yaw = alongX ? (side < 0 ? 90.0f : 270.0f) : (side > 0 ? 0.0f : 180.0f);
                const auto& colors = L.streets.carColors;
                w.car(c, yaw, colors[static_cast<size_t>(rng.below(static_cast<int>(colors.size())))]);
                // A parked car pushes the next place 1.5 m further, so places are 8 m apart after
                // a car and 6.5 m after a gap.
                t += 1.5f;
            }
    }

    // One ramp between the ground at rampFrom and the deck at rampTo. `rising` says whether it
    // climbs towards +z; the ramp on the far bank climbs towards -z and is turned by 180 degrees.
    void bridge(float x, float rampFrom, float rampTo, bool rising) {
        const float D = L.river.bridgeDeck, ramp = L.river.rampLength;
        // The length along the slope, not along the ground: 3 m up over 40 m is about 40.11. Using
        // the ground length would leave a gap at both ends.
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
            // Kerb and parapet are offset along the slope's normal, not straight up, so they keep
            // the same distance from the tilted road along its length.
            w.part(CityShape::Box, CityLook::Flat, centre + glm::vec3(s * (W / 2 + 0.75f), 0, 0) + up * 0.03f, {1.5f, 0.3f, len},
                   cityColors::kerb, euler);
            w.part(CityShape::Box, CityLook::Flat, centre + glm::vec3(s * (W / 2 + 1.42f), 0, 0) + up * 0.68f, {0.16f, 1.0f, len},
                   {0.82f, 0.48f, 0.36f}, euler);
        }
        CityCollider c;
        c.group = "Roads";
        // The box is 0.6 m thick; moving it down by half and up by 0.03 puts its top 0.03 m above
        // the road surface, the same as on the flat roads and the deck, so there is no step
        // between them.
        c.center = centre - up * 0.3f + up * 0.03f;
        c.size = {W + 3, 0.6f, len};
        // Written straight into the plan because collider() cannot pass on the tilt.
        c.euler = euler;
        plan.colliders.push_back(c);
        // For the northern ramp rampFrom is the larger z, so the two are sorted to keep min below
        // max.
        plan.roads.push_back({x - W / 2, std::min(rampFrom, rampTo), x + W / 2, std::max(rampFrom, rampTo)});
    }

    // The level span from bank to bank at the deck's height. It joins the upper ends of both
    // ramps, so its width, kerbs and parapets repeat theirs and have to be changed together with
    // them.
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
        // Two piers, at one and two thirds of the span, from the river bed up to the underside of
        // the slab: for banks at 0 and 60 they stand at 20 and 40.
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
                // Streets stop half a road's width before each line, where the squares of the
                // junctions take over.
                float a = zs[j] + W / 2, b = zs[j + 1] - W / 2;
                // Zebra crossings appear only where two inner streets meet, not at the ring road.
                bool ca = inner(x) && inner(zs[j]), cb = inner(x) && inner(zs[j + 1]);
                // gridLines left out the lines near the river, so one gap between neighbours can
                // span it. That gap becomes street, ramp, deck, ramp, street, without parking and
                // without crossings at the foot of the ramps.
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
            // The collider's top is 0.03 m above the drawn road. Between the ramps' feet it is
            // left out: there the ramps and the deck have their own, and a flat box would run
            // across the river.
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
            // One box for the whole line is enough here: no street along x lies near the river, so
            // none is broken.
            w.colliderBetween("Roads", {-R - W / 2, -0.5f, z - W / 2}, {R + W / 2, 0.03f, z + W / 2});
        }
        // Fills the squares which the streets in both directions left open.
        for (float x : xs)
            for (float z : zs) {
                CityRect j{x - W / 2, z - W / 2, x + W / 2, z + W / 2};
                flatPiece(j, cityColors::asphalt);
                plan.roads.push_back(j);
            }
    }

    // The last district containing the point wins, so a later one in the layout can lie over an
    // earlier one. An area holds min x, min z, max x, max z, the point's y is z, and the result is
    // null outside every district.
    const CityDistrict* districtAt(glm::vec2 p) const {
        const CityDistrict* found = nullptr;
        for (const CityDistrict& d : L.districts)
            if (p.x >= d.area.x && p.x <= d.area.z && p.y >= d.area.y && p.y <= d.area.w) found = &d;
        return found;
    }

    // A negative inset enlarges the landmark's rectangle by the margin on each side.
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
                // A block cut by the river yields a piece on each bank. Multiplying by 4 leaves a
                // number for each of the four pieces subtractRect can return, so no two pieces
                // share a random stream: row 2 has 8 to 11.
                for (const CityRect& part : subtractRect(cell, riverBand)) block(part, static_cast<int>(i), static_cast<int>(j) * 4 + k++);
            }
    }

    // Builds one block: raised pad, kerb, furniture, then its lots. The lots draw from `rng` in a
    // fixed order after the street trees, so a change to the trees or to an earlier lot alters the
    // buildings that come after it.
    void block(const CityRect& pad, int bi, int bj) {
        glm::vec2 c = pad.center();
        const float top = 0.15f;
        w.part(CityShape::Walls, CityLook::Flat, {c.x, top / 2, c.y}, {pad.width(), top, pad.depth()}, cityColors::kerb);
        // Kerb stones round the paving, beside it rather than on it (one height, no overlap):
        // the pale edge outlines every block from the street and from the air.
        const float k = 0.3f;
        const CityRect paving = pad.inset(k);
        w.part(CityShape::Quad, CityLook::Pavement, {c.x, top, c.y}, {paving.width(), 0, paving.depth()}, Color::white());
        // The strips at minZ and maxZ run the full width and the other two only between them, so
        // no corner is covered twice.
        for (const CityRect& edge : {CityRect{pad.minX, pad.minZ, pad.maxX, paving.minZ}, CityRect{pad.minX, paving.maxZ, pad.maxX, pad.maxZ},
                                     CityRect{pad.minX, paving.minZ, paving.minX, paving.maxZ}, CityRect{paving.maxX, paving.minZ, pad.maxX, paving.maxZ}}) {
            glm::vec2 m = edge.center();
            w.part(CityShape::Quad, CityLook::Flat, {m.x, top, m.y}, {edge.width(), 0, edge.depth()}, cityColors::kerbStone).castShadows = false;
        }
        w.colliderBetween("Pavements", {pad.minX, -0.5f, pad.minZ}, {pad.maxX, top, pad.maxZ});

        // The block's centre alone decides its district, so a block on a border belongs wholly to
        // one or to none.
        const CityDistrict* d = districtAt(c);
        CityRandom rng(L.seed, bi, bj, 7);
        CityRandom props(L.seed, bi, bj, 13);
        streetFurniture(pad, d, rng, props);
        CityRect lot = pad.inset(P);
        if (lot.empty() || lot.width() < 6 || lot.depth() < 6) return;
        // Blocks outside a district, in a park or too narrow for buildings become lawn. If a
        // landmark stands on the lot, only the ground around it is filled.
        if (!d || d->style == DistrictStyle::Park || std::min(lot.width(), lot.depth()) < 18) {
            if (!nearLandmark(lot, 1)) pocketPark(lot, rng, 0.08f);
            else fillAround(lot, rng);
            return;
        }
        // The lot size aimed for, in metres; the division below rounds to whole lots. An office
        // block 70 m wide gives 70 / 30, rounded to 2 lots of 35 m.
        float target = d->style == DistrictStyle::Houses ? 15.0f
                       : d->style == DistrictStyle::Apartments ? 20.0f
                       : d->style == DistrictStyle::OldTown ? 12.0f
                                                            : 30.0f;
        int nx = std::max(1, static_cast<int>(std::round(lot.width() / target)));
        int nz = std::max(1, static_cast<int>(std::round(lot.depth() / target)));
        // Now and then an office block becomes a single large lot. The landmark test matters: one
        // undivided lot touching a landmark would be skipped as a whole.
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
                // The power favours low buildings: the middle draw of 0.5 becomes about 0.38, so a
                // range of 12 to 30 m gives about 18.8 instead of 21.
                float h = d->height.x + (d->height.y - d->height.x) * std::pow(rng.unit(), 1.4f);
                switch (d->style) {
                case DistrictStyle::Houses: {
                    w.lawn(sub.inset(0.6f), 0.25f);
                    float hw = rng.chance(0.5f) ? 9.0f : 12.0f, hd = rng.chance(0.5f) ? 9.0f : 12.0f;
                    // The house is kept to whole bays with about 2 m free on each side: a lot 11 m
                    // wide leaves 7, rounded down to 6.
                    hw = std::min(hw, snap3(sub.width() - 4)), hd = std::min(hd, snap3(sub.depth() - 4));
                    glm::vec2 m = sub.center();
                    w.house({m.x - hw / 2, m.y - hd / 2, m.x + hw / 2, m.y + hd / 2}, facade, d->roof, rng);
                    // The tree stands at 0.25, the height just given to the lawn.
                    if (rng.chance(0.7f)) w.tree({sub.minX + 2.2f, 0.25f, sub.minZ + 2.2f}, rng.range(0.7f, 0.9f), rng);
                    break;
                }
                case DistrictStyle::Industrial:
                    w.shed(snapFootprint(sub.inset(2.0f)), snap3(h), facade, d->roof, rng);
                    break;
                case DistrictStyle::OldTown: {
                    // Narrow houses wall to wall along the street, steep roofs, shops below.
                    CityRect foot = snapFootprint(sub.inset(0.3f));
                    // No setback here: this is the style for which kitFor may choose a pitched
                    // roof, and that roof spans the full footprint.
                    w.building("Building", foot, snap3(h), facade, d->roof, rng, false, kitFor(*d, foot, pad, facade));
                    break;
                }
                default: {
                    CityRect foot = snapFootprint(sub.inset(1.5f));
                    w.building("Building", foot, snap3(h), facade, d->roof, rng, true, kitFor(*d, foot, pad, facade));
                    break;
                }
                }
            }
    }

    // How a building of the district is dressed, from a random stream of its own.
    FacadeKit kitFor(const CityDistrict& d, const CityRect& foot, const CityRect& pad, Color facade) const {
        // The centre in half metres seeds the stream, so asking for a kit draws nothing from the
        // block's stream, and the same building gets the same kit.
        glm::vec2 c = foot.center();
        CityRandom r(L.seed, static_cast<int>(c.x * 2), static_cast<int>(c.y * 2), 41);
        FacadeKit k;
        // The pad is what facesStreet measures against, so walls towards the inside of the block
        // get no shops or balconies.
        k.street = pad;
        k.litShare = r.range(0.04f, 0.14f);
        switch (d.style) {
        // A colour's place in the palette decides: even places are Ribbon, odd ones Curtain. The
        // facade must therefore be a colour taken from this district's palette.
        case DistrictStyle::Offices:
            // One style per colour, so the atlas holds every district's tiles.
            k.style = (std::find(d.palette.begin(), d.palette.end(), facade) - d.palette.begin()) % 2 == 0 ? WindowStyle::Ribbon
                                                                                                              : WindowStyle::Curtain;
            k.shops = r.chance(0.45f);
            break;
        case DistrictStyle::OldTown:
            k.style = WindowStyle::Tall;
            k.shops = true;
            k.balconies = r.chance(0.45f);
            k.pitched = r.chance(0.75f);
            k.litShare += 0.04f;
            break;
        default:
            k.style = WindowStyle::Punched;
            k.shops = r.chance(0.7f);
            k.balconies = r.chance(0.55f);
            break;
        }
        return k;
    }

    // A lot left open: lawn with trees, or a paved plaza with a tree or two.
    void pocketPark(const CityRect& r, CityRandom& rng, float benches) {
        // Below 4 m the 2 m margins for the trees would leave no valid range to draw from.
        if (r.width() < 4 || r.depth() < 4) return;
        w.lawn(r);
        // One tree per 120 square metres and at least one: 30 x 20 m gives 5.
        int n = std::max(1, static_cast<int>(r.width() * r.depth() / 120.0f));
        for (int i = 0; i < n; ++i) {
            glm::vec3 p{rng.range(r.minX + 2, r.maxX - 2), 0.3f, rng.range(r.minZ + 2, r.maxZ - 2)};
            w.tree(p, rng.range(0.8f, 1.2f), rng);
        }
        // `benches` is a tenth of the chance for the single bench: 0.08 means 80 percent, 0.02
        // means 20, and 0 is passed around landmarks.
        if (rng.chance(benches * 10)) w.bench({r.center().x, 0.3f, r.minZ + 1.0f}, 0);
    }

    // Lawn on the parts of a lot that a landmark leaves free.
    void fillAround(const CityRect& lot, CityRandom& rng) {
        // Starts with the whole lot and cuts each landmark, enlarged by 2 m, out of the pieces
        // left so far. The pieces never overlap, so no lawn is laid twice.
        std::vector<CityRect> free{lot};
        for (const CityRect& l : landmarkRects) {
            std::vector<CityRect> next;
            for (const CityRect& f : free)
                for (const CityRect& piece : subtractRect(f, l.inset(-2))) next.push_back(piece);
            // Swapped in only after the inner loop, which is still reading the old list.
            free = std::move(next);
        }
        for (const CityRect& f : free)
            if (f.width() >= 6 && f.depth() >= 6) pocketPark(f, rng, 0);
    }

    // Lamps and trees along each kerb (from the block's stream), and benches, bins, hydrants and
    // signs from a stream of their own, so adding one never moves a building.
    void streetFurniture(const CityRect& pad, const CityDistrict* d, CityRandom& rng, CityRandom& props) {
        // Ground outside any district gets street trees as well.
        bool trees = !d || d->streetTrees;
        struct Edge {
            glm::vec2 a, b, in;
        };
        // Each edge runs from its lower to its higher coordinate, and `in` points from the kerb
        // into the block, so its opposite faces the road.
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
            // Centres the row on the edge: with 70 m and a spacing of 30 the remainder is 10, so
            // lamps stand at 20 and 50, each 20 m from its end. Lamps within 5 m of a corner are
            // left out.
            for (float t = std::fmod(len, ls) / 2 + ls / 2; t < len - 5; t += ls) {
                if (t < 5) continue;
                glm::vec2 p = e.a + dir * t + e.in * 0.6f;
                if (nearLandmark(p, 0.3f)) continue;
                w.lamp({p.x, 0.15f, p.y}, {-e.in.x, 0, -e.in.y});
                lamps.push_back(t);
                glm::vec2 q = e.a + dir * (t + 1.6f) + e.in * 0.55f;
                // The chance is drawn before the landmark test, so a landmark that blocks a bin
                // does not shift the props after it.
                if (props.chance(0.4f) && !nearLandmark(q, 0.5f)) w.bin({q.x, 0.15f, q.y});
            }
            const glm::vec3 road{-e.in.x, 0, -e.in.y};
            if (len > 20 && props.chance(0.5f)) {
                glm::vec2 q = e.a + dir * 3.2f + e.in * 0.4f;
                if (!nearLandmark(q, 0.5f)) w.signPost({q.x, 0.15f, q.y}, road, props.chance(0.5f) ? Color{0.15f, 0.35f, 0.70f} : Color{0.85f, 0.15f, 0.15f});
            }
            if (len > 30 && props.chance(0.45f)) {
                glm::vec2 q = e.b - dir * 6.5f + e.in * 0.5f;
                if (!nearLandmark(q, 0.5f)) w.hydrant({q.x, 0.15f, q.y});
            }
            for (size_t i = 0; i + 1 < lamps.size(); ++i) {
                if (!props.chance(0.3f)) continue;
                // Five metres past the middle between two lamps: for lamps at 20 and 50 the bench
                // goes to 40.
                float t = (lamps[i] + lamps[i + 1]) / 2 + 5.0f;
                glm::vec2 q = e.a + dir * t + e.in * 2.35f;
                if (nearLandmark(q, 1.0f)) continue;
                // Brings the angle to exactly 0, 90, 180 or 270, which the bench's frame requires.
                // The arctangent can give -90, or 180 with either sign; adding 360 and taking the
                // remainder makes these 270 and 180.
                int yaw = static_cast<int>(std::lround(glm::degrees(std::atan2(road.x, road.z)) + 360.0f)) % 360;
                w.bench({q.x, 0.15f, q.y}, static_cast<float>(yaw));
            }
            if (!trees) continue;
            float ts = L.streets.treeSpacing;
            for (float t = std::fmod(len, ts) / 2 + 4; t < len - 8; t += ts) {
                if (t < 8) continue;
                // A tree less than 4 m from a lamp is skipped before anything is drawn, so moving
                // lamps also changes the trees and buildings that draw after it.
                if (std::any_of(lamps.begin(), lamps.end(), [&](float l) { return std::abs(l - t) < 4; })) continue;
                glm::vec2 p = e.a + dir * t + e.in * 1.4f;
                if (nearLandmark(p, 0.5f)) continue;
                w.tree({p.x, 0.15f, p.y}, rng.range(0.75f, 0.95f), rng);
            }
        }
    }

    // Rectangles of at most `tile` metres, so batches stay small enough to cull.
    static std::vector<CityRect> tiles(const CityRect& r, float tile) {
        // Splits evenly rather than leaving a narrow rest: 500 m at 240 gives 3 tiles of about
        // 166.7. Neighbours compute their shared edge by the same formula, so no crack opens
        // between them.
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

    // Lays a flat surface at height y in tiles of at most 240 m, without shadows.
    void surface(const CityRect& r, float y, CityLook look, Color c) {
        for (const CityRect& t : tiles(r, 240)) {
            glm::vec2 m = t.center();
            w.part(CityShape::Quad, look, {m.x, y, m.y}, {t.width(), 0, t.depth()}, c).castShadows = false;
        }
    }

    // Adds what surrounds the streets: river, sea, open land and hills. It runs last because it
    // leaves out the patches the landmarks have asked for.
    void waterAndGround() {
        const float s = L.river.south, n = L.river.north, coast = L.sea.coast, edge = R + W / 2;
        // River: water, quay walls inside its banks, bed and a trigger volume.
        CityRect river{coast, s, E, n};
        surface(river, L.river.waterLevel, CityLook::Water, Color::white());
        for (const CityRect& t : tiles(river, 240)) {
            // The quay walls stand inside the river's rectangle, 0.8 m thick, and rise to 0.15,
            // the height of the pavement pads, so the bank has no step.
            w.boxBetween({t.minX, L.river.bedLevel, s}, {t.maxX, 0.15f, s + 0.8f}, cityColors::stone);
            w.boxBetween({t.minX, L.river.bedLevel, n - 0.8f}, {t.maxX, 0.15f, n}, cityColors::stone);
        }
        w.colliderBetween("Ground", {coast, L.river.bedLevel, s}, {E, 0.15f, s + 0.8f});
        w.colliderBetween("Ground", {coast, L.river.bedLevel, n - 0.8f}, {E, 0.15f, n});
        // The bed is a slab 2 m thick whose top is the bed level. Unlike the drawn walls, the
        // colliders need no tiles, as they are not culled by view.
        w.colliderBetween("Ground", {coast, L.river.bedLevel - 2, s}, {E, L.river.bedLevel, n});
        // The volume fills the river from bed to surface and is a trigger, so it reports contact
        // but stops nothing; the bed below it is what holds things up.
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
        // Spans x from -E to the coast: with E at 1000 and the coast at -400 the centre is -700
        // and the width 600.
        w.collider("Water", {(coast - E) / 2, (L.sea.bedLevel + L.sea.waterLevel) / 2, 0},
                   {E + coast, L.sea.waterLevel - L.sea.bedLevel, 2 * E}, true);

        // Land outside the ring road: grass, sand by the sea, the landmarks' own patches.
        std::vector<CityRect> land{{coast, -E, E, E}};
        // The square up to the outer edge of the ring road is already covered by streets and
        // blocks. It comes first, so the first cut separates the strip between city and sea that
        // becomes sand below.
        std::vector<CityRect> holes{{-edge, -edge, edge, edge}, river};
        for (auto& [r, c] : w.groundPatches) holes.push_back(r);
        for (const CityRect& h : holes) {
            std::vector<CityRect> next;
            for (const CityRect& r : land)
                for (const CityRect& piece : subtractRect(r, h)) next.push_back(piece);
            land = std::move(next);
        }
        for (const CityRect& r : land) {
            // A piece that ends at or before the ring road's western edge is sand; a piece
            // reaching further east is grass.
            if (r.maxX <= -edge + 0.01f) surface(r, 0, CityLook::Flat, cityColors::sand);
            else surface(r, 0, CityLook::Grass, Color::white());
        }
        // Fills the holes the patches cut above, at the same height, so the ground stays closed.
        for (auto& [r, c] : w.groundPatches) surface(r, 0, CityLook::Flat, c);
        hills();
        // Two slabs with their tops at 0, one on each side of the river; a single one would close
        // the river over.
        w.colliderBetween("Ground", {coast, -2, -E}, {E, 0, s});
        w.colliderBetween("Ground", {coast, -2, n}, {E, 0, E});
    }

    // Low hills round the land side of the city, far enough out that no level goes there and
    // near enough to stand against the fog: the land never ends in an edge.
    void hills() {
        static constexpr Color greens[] = {{0.33f, 0.47f, 0.30f}, {0.29f, 0.43f, 0.29f}, {0.38f, 0.50f, 0.32f}, {0.44f, 0.46f, 0.37f}};
        CityRandom r(L.seed, 0, 0, 97);
        // The ring in which hills are placed, up to 700 m deep and kept 200 m inside the ground's
        // edge. The ground must reach far enough for outer to exceed inner, since the height below
        // divides by their difference.
        const float inner = L.ringDistance + 260, outer = std::min(E - 200, inner + 700);
        for (int i = 0; i < 64; ++i) {
            float a = r.range(0, 6.2831853f), d = r.range(inner, outer);
            glm::vec2 p{std::cos(a) * d, std::sin(a) * d};
            // Hills grow with distance: the factor runs from 0.7 at the inner edge to 1.3 at the
            // outer one, so the far ones show above the near ones.
            float width = r.range(260, 600), height = r.range(25, 110) * (0.7f + 0.6f * (d - inner) / (outer - inner));
            if (p.x - width / 2 < L.sea.coast + 120) continue; // the sea side stays open
            // Measured from the hill's near foot: with the ring at 400, a hill at 700 that is 600
            // wide would reach 400 and is dropped, while one 300 wide ends at 550 and stays.
            // Dropped hills are not replaced, so fewer than 64 may appear.
            if (d - width / 2 < L.ringDistance + 125) continue;  // so does the country round the ring road (the camp)
            Color c = greens[static_cast<size_t>(r.below(4))];
            // A flattened sphere sunk into the ground. Its half height is 1.15 times `height` and
            // its centre lies 0.15 below, so the top is exactly `height` above the ground.
            CityPart& h = w.part(CityShape::Sphere, CityLook::Flat, {p.x, -0.15f * height, p.y}, {width, 2.3f * height, width * r.range(0.6f, 1.0f)}, c,
                                 {0, r.range(0, 180), 0});
            h.segments = 9;
            h.castShadows = false;
        }
    }

    const CityLayout& L;
    // Declared before the writer, which is constructed over it and appends to it; members are
    // built in the order of declaration.
    CityPlan plan;
    CityWriter w;
    float W, P, R, E;
    CityRect riverBand;
    // Centre lines of the roads: each value in xs is a road running along z, each in zs one along
    // x. zs lacks the lines the river displaces, so the two may differ in length.
    std::vector<float> xs, zs;
    // Ground reserved by landmarks other than points and bridges, already turned to their facing;
    // filled before any block is built.
    std::vector<CityRect> landmarkRects;
};

} // namespace

// The planner lives only for this expression, and the plan is moved out of it, so the result holds
// nothing that refers back to it.
CityPlan planCity(const CityLayout& layout) { return Planner(layout).run(); }

} // namespace iw::game

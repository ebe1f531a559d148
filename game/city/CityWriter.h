#pragma once
#include "game/city/CityPlan.h"

namespace iw::game {

// Colours shared by the street furniture and the landmarks.
namespace cityColors {
constexpr Color asphalt{0.33f, 0.34f, 0.37f};
constexpr Color marking{0.93f, 0.93f, 0.90f};
constexpr Color kerb{0.74f, 0.73f, 0.70f};
constexpr Color kerbStone{0.82f, 0.81f, 0.78f};
constexpr Color concrete{0.70f, 0.69f, 0.66f};
constexpr Color stone{0.62f, 0.60f, 0.57f};
constexpr Color dark{0.22f, 0.24f, 0.28f};
constexpr Color lampHead{1.0f, 0.95f, 0.80f};
constexpr Color trunk{0.48f, 0.34f, 0.24f};
constexpr Color sand{0.86f, 0.79f, 0.60f};
constexpr Color dirt{0.62f, 0.52f, 0.38f};
constexpr Color glass{0.30f, 0.40f, 0.50f};
constexpr Color shopGlass{0.16f, 0.20f, 0.25f};
constexpr Color metal{0.62f, 0.64f, 0.67f};
} // namespace cityColors

inline Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A landmark's own axes: x to its right, z out of its front, turned by a multiple of 90°.
struct CityFrame {
    glm::vec3 origin{0.0f};
    int yaw = 0;

    glm::vec3 point(glm::vec3 local) const;
    // World extents of a local box (x and z swap on a quarter turn).
    glm::vec3 extent(glm::vec3 size) const;
    CityRect rect(glm::vec2 localCenter, glm::vec2 localSize) const;
};

// What dresses a building beyond its mass. It is drawn from a random stream of its own, so
// dressing a street never moves a wall.
struct FacadeKit {
    WindowStyle style = WindowStyle::Punched;
    bool shops = false;     // shop fronts, awnings and signs on the sides facing `street`
    bool balconies = false; // on the longest street side
    bool pitched = false;   // a pitched roof instead of a flat one with roof gear
    float litShare = 0.08f; // windows lit at dusk
    CityRect street;        // the block's pavement; empty: every side faces a street
};

// Writes parts, colliders and footprints into a plan.
class CityWriter {
public:
    CityWriter(CityPlan& plan, const CityLayout& layout) : plan(plan), layout(layout) {}

    CityPart& part(CityShape shape, CityLook look, glm::vec3 center, glm::vec3 size, Color c, glm::vec3 euler = glm::vec3(0.0f));
    CityPart& box(glm::vec3 center, glm::vec3 size, Color c) { return part(CityShape::Box, CityLook::Flat, center, size, c); }
    // Axis-aligned box between two corners.
    CityPart& boxBetween(glm::vec3 lo, glm::vec3 hi, Color c) { return box((lo + hi) * 0.5f, hi - lo, c); }
    void collider(const std::string& group, glm::vec3 center, glm::vec3 size, bool trigger = false);
    void colliderBetween(const std::string& group, glm::vec3 lo, glm::vec3 hi) { collider(group, (lo + hi) * 0.5f, hi - lo); }

    // In a landmark's frame: a part turned with it, and an axis-aligned collider for it.
    CityPart& local(const CityFrame& f, CityShape shape, CityLook look, glm::vec3 center, glm::vec3 size, Color c,
                    glm::vec3 euler = glm::vec3(0.0f));
    CityPart& localBox(const CityFrame& f, glm::vec3 center, glm::vec3 size, Color c, bool solid = true);
    void localCollider(const CityFrame& f, glm::vec3 center, glm::vec3 size);

    // An office or apartment block on `foot`: window walls up to `height`, roof slab, plinth,
    // sometimes a setback top and roof gear. Adds its collider and footprint.
    void building(const std::string& name, const CityRect& foot, float height, Color facade, Color roof, CityRandom& rng,
                  bool allowSetback = true, const FacadeKit& kit = {});
    void house(const CityRect& foot, Color facade, Color roof, CityRandom& rng);
    void shed(const CityRect& foot, float height, Color wall, Color roof, CityRandom& rng);
    // A raised lawn with a kerb.
    void lawn(const CityRect& r, float top = 0.3f);
    void tree(glm::vec3 base, float scale, CityRandom& rng);
    // A lamp on the pavement (see CityLampPost for the ground round it).
    void lamp(glm::vec3 base, glm::vec3 towardRoad, float kerb = 0.6f, float drop = 0.15f, float back = 10.0f);
    void car(glm::vec3 center, float yaw, Color body, bool solid = true);
    void bench(glm::vec3 center, float yaw);
    // Street furniture on the pavement, each with a thin collider in the "Props" group.
    void bin(glm::vec3 base);
    void hydrant(glm::vec3 base);
    void signPost(glm::vec3 base, glm::vec3 towardRoad, Color face);

    // A flat pane standing just out of a wall (a door, a board, glass, a lit window): its
    // centre, width and height, and the way the wall faces.
    void pane(glm::vec3 center, glm::vec2 size, glm::vec3 normal, Color c, CityLook look = CityLook::Flat);
    // Lit windows on the four walls of a box, on the window cells of `style`, floors counted
    // from the ground; the ground floor is skipped where shops stand.
    void litWindows(const CityRect& r, float y0, float y1, WindowStyle style, float share, CityRandom& deco, bool skipGround);
    void storefronts(const CityRect& foot, Color facade, const FacadeKit& kit, CityRandom& deco);
    void balconies(const CityRect& foot, float height, Color facade, const FacadeKit& kit, CityRandom& deco);
    // Tanks, antennas, air-conditioning units and stair houses on a flat roof at `top`.
    void roofClutter(const CityRect& area, float top, CityRandom& deco);

    CityPlan& plan;
    const CityLayout& layout;
    // While set, the parts and "Props" colliders written belong to this piece of furniture.
    int currentProp = -1;
    struct PropScope {
        CityWriter& w;
        explicit PropScope(CityWriter& w) : w(w) { w.currentProp = w.plan.propIds++; }
        ~PropScope() { w.currentProp = -1; }
    };
    // Ground the landmarks claim outside the blocks (a track, a clearing): coloured, and cut out
    // of the grass.
    std::vector<std::pair<CityRect, Color>> groundPatches;
};

// Draws one landmark and returns its default named points (local to its anchor).
std::vector<std::pair<std::string, glm::vec3>> writeLandmark(CityWriter& w, const CityLandmark& l);

} // namespace iw::game

#pragma once
#include "engine/core/Color.h"
#include "game/city/CityLayout.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace iw::game {

// A rectangle on the ground plane.
struct CityRect {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    float width() const { return maxX - minX; }
    float depth() const { return maxZ - minZ; }
    glm::vec2 center() const { return {(minX + maxX) * 0.5f, (minZ + maxZ) * 0.5f}; }
    bool empty() const { return maxX - minX <= 1e-3f || maxZ - minZ <= 1e-3f; }
    // Overlap of positive area; rectangles that only touch do not overlap.
    bool overlaps(const CityRect& o, float slack = 0.01f) const {
        return minX < o.maxX - slack && o.minX < maxX - slack && minZ < o.maxZ - slack && o.minZ < maxZ - slack;
    }
    bool contains(glm::vec2 p) const { return p.x >= minX && p.x <= maxX && p.y >= minZ && p.y <= maxZ; }
    CityRect inset(float d) const { return {minX + d, minZ + d, maxX - d, maxZ - d}; }
};

// The rectangles of `r` not covered by `hole`.
std::vector<CityRect> subtractRect(const CityRect& r, const CityRect& hole);

enum class CityShape { Box, Walls, Cylinder, Cone, Sphere, Gable, Wedge, Quad };
// Surfaces that share a texture; each is one batch per chunk of the city. Glow is light of its
// own (lit windows, shop fronts, signs): unshaded and emissive, so bloom picks it up.
// EveningGlow is more of it, the windows lit only at dusk: built switched off.
enum class CityLook { Flat, Facade, Road, Pavement, Grass, Water, Glow, EveningGlow };
constexpr int kCityLookCount = 8;

// How a facade's windows look; each style is drawn in every facade colour that uses it.
enum class WindowStyle { Punched, Ribbon, Curtain, Tall, Cottage };
constexpr int kWindowStyleCount = 5;

// Where the windows of a style sit in each 3 m bay of each 3 m floor, in metres from the bay's
// left edge and the floor's bottom; the texture and the lit windows both follow it.
struct WindowCell {
    float x0, x1, y0, y1;
};
WindowCell windowCell(WindowStyle s);

// One piece of scenery. Shapes are centred on `center` and scaled by `size`, turned by `euler`
// (degrees, applied Z, X, Y as transforms are). Walls is a box without top and bottom; with the
// Facade look its windows come in floors of 3 m counted from the ground, so stacked parts line
// up. Gable is a pitched roof with its ridge along z; Wedge rises along +z; Quad faces up.
struct CityPart {
    CityShape shape = CityShape::Box;
    CityLook look = CityLook::Flat;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    glm::vec3 euler{0.0f};
    Color color = Color::white();
    WindowStyle style = WindowStyle::Punched; // Facade look only
    int segments = 6;
    bool castShadows = true;
    int prop = -1; // which piece of street furniture it belongs to (a camera may fade it), or -1
};

// A static box collider. Colliders of one group sit on one object that carries the group's tag.
struct CityCollider {
    std::string group; // "Ground", "Roads", "Pavements", "Buildings", "Props" (tag "Prop"), "Water"
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    glm::vec3 euler{0.0f}; // non-zero ones get an object of their own (bridge ramps)
    bool trigger = false;
    int prop = -1; // as CityPart::prop
};

// What stands on a piece of ground, for overlap checks and for levels that look for it.
struct CityFootprint {
    std::string name;
    CityRect rect;
    float height = 0;
};

struct CityAnchor {
    std::string name;
    glm::vec3 position{0.0f};
    float yaw = 0;
    std::vector<std::pair<std::string, glm::vec3>> points; // local to the anchor
};

// A street lamp, for the light it throws on the ground at dusk: the ground is level at the foot
// out to the kerb `kerb` metres toward the road, `drop` lower beyond it, and reaches `back`
// metres behind the foot.
struct CityLampPost {
    glm::vec3 foot{0.0f};
    glm::vec3 toward{1, 0, 0}; // unit, level
    float kerb = 0.6f, drop = 0.15f, back = 10.0f;
    glm::vec3 head() const { return foot + toward * 1.5f + glm::vec3(0, 5.8f, 0); }
};

struct CityPlan {
    std::vector<CityPart> parts;
    std::vector<CityCollider> colliders;
    std::vector<CityFootprint> buildings; // regular buildings and landmark buildings
    std::vector<CityRect> roads;          // driving surface, junctions included
    std::vector<CityAnchor> anchors;
    std::vector<CityLampPost> lamps;
    int eveningWindows = 0; // windows lit only at dusk (EveningGlow)
    // Distinct facade colours and window styles, in first-use order: one atlas tile each.
    std::vector<std::pair<Color, WindowStyle>> facades;
    int treeCount = 0, lampCount = 0, carCount = 0, propCount = 0, litWindows = 0;
    int propIds = 0; // street furniture numbered 0..propIds-1 (CityPart::prop)

    int facadeIndex(const Color& c, WindowStyle s = WindowStyle::Punched);
};

// The whole city for a layout; the same layout always gives the same plan.
CityPlan planCity(const CityLayout& layout);

// Deterministic random numbers (the same on every platform and standard library).
class CityRandom {
public:
    explicit CityRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    CityRandom(uint32_t seed, int a, int b, int salt)
        : CityRandom((static_cast<uint64_t>(seed) << 32) ^ (static_cast<uint64_t>(static_cast<uint32_t>(a)) * 73856093u) ^
                     (static_cast<uint64_t>(static_cast<uint32_t>(b)) * 19349663u) ^ (static_cast<uint64_t>(salt) << 48)) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }
    float range(float a, float b) { return a + (b - a) * unit(); }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(float p) { return unit() < p; }

private:
    uint64_t state_;
};

} // namespace iw::game

#include "game/city/CityFarMeshes.h"
#include "game/city/CityPlan.h"

#include <algorithm>

namespace iw::game {

namespace {
// Far off, a part needs one long side (a beam, a parapet) or two sides of some size (a roof, a
// shed, a kerb) to be more than a few pixels; trees, cars and furniture have neither.
constexpr float kLongSide = 10.0f;
constexpr float kBroadSide = 5.0f;
// Lit panes from a window up; the lamps' heads are smaller.
constexpr float kLitPane = 1.0f;
// Two pixels by one on the minimap.
constexpr float kMapLong = 2.0f;
constexpr float kMapBroad = 1.0f;
} // namespace

bool seenFromFar(const CityPart& p) {
    switch (p.look) {
    case CityLook::Facade:
    case CityLook::Road:
    case CityLook::Pavement:
    case CityLook::Grass:
    case CityLook::Water: return true;
    case CityLook::Glow:
    case CityLook::EveningGlow: return std::max({p.size.x, p.size.y, p.size.z}) >= kLitPane;
    case CityLook::Flat: break;
    }
    float s[3] = {p.size.x, p.size.y, p.size.z};
    std::sort(s, s + 3);
    return s[2] >= kLongSide || s[1] >= kBroadSide;
}

bool seenOnMap(const CityPart& p) {
    if (seenFromFar(p)) return true;
    // Lamp heads and small glows are too small; a part's two longest sides, as it may be turned.
    float s[3] = {p.size.x, p.size.y, p.size.z};
    std::sort(s, s + 3);
    return s[2] >= kMapLong && s[1] >= kMapBroad;
}

} // namespace iw::game

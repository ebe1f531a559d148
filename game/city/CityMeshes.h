#pragma once
#include "engine/render/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace iw {
class GameObject;
class MeshRenderer;
} // namespace iw

namespace iw::game {

struct CityPlan;

// Where a piece of street furniture lies in the batches: a run of indices of one of them.
struct CityPropPiece {
    int batch = 0; // into CityMeshStats::batches
    uint32_t first = 0, count = 0;
};
struct CityProp {
    std::vector<CityPropPiece> pieces;
    Bounds bounds;
};
using CityProps = std::vector<CityProp>; // by CityPart::prop

struct CityMeshStats {
    int renderers = 0;
    size_t triangles = 0;
    std::vector<MeshRenderer*> batches;
    std::shared_ptr<const CityProps> props;
};

// Turns the plan's parts into a few large meshes under `parent`: one renderer per look and
// chunk of the city (240 m squares; water and grass in 2.4 km ones), so the whole city costs
// a handful of draw calls and chunks out of view are culled. Colours live in a small palette
// texture and the facades in an atlas of tinted window textures, so one batch holds every
// colour of its look.
CityMeshStats buildCityMeshes(const CityPlan& plan, GameObject& parent);
// Same, sharing the meshes of the last call made with this very plan.
CityMeshStats buildCityMeshes(const std::shared_ptr<const CityPlan>& plan, GameObject& parent);

} // namespace iw::game

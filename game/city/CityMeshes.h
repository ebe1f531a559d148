#pragma once
#include <cstddef>
#include <memory>

namespace iw {
class GameObject;
}

namespace iw::game {

struct CityPlan;

struct CityMeshStats {
    int renderers = 0;
    size_t triangles = 0;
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

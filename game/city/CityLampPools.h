#pragma once
#include "engine/render/Mesh.h"

#include <memory>

namespace iw {
class GameObject;
class Texture;
} // namespace iw

namespace iw::game {

struct CityPlan;
struct CityLampPost;

// The warm light each street lamp throws on the ground at dusk, without a point light per lamp:
// one mesh of flat pieces just above the pavement, the kerb's face and the road under every lamp
// head, drawn unlit and see-through with a soft round fall-off texture.
namespace lampPools {
constexpr float kRadius = 4.5f; // street lamps stand at least 5 m from a block's corner
constexpr float kLift = 0.04f;  // above the ground, clear of it even far off
// Pieces of one lamp's pool, appended to `mesh`.
void addPool(const CityLampPost& lamp, Mesh& mesh);
std::shared_ptr<Mesh> poolMesh(const CityPlan& plan);
std::shared_ptr<Texture> poolTexture();
} // namespace lampPools

// Puts the pools under `parent` as one renderer named "Evening lights: lamp pools", switched off:
// DuskLight switches it on with the evening's windows. Shares the mesh while the plan lives.
GameObject* buildLampPools(const std::shared_ptr<const CityPlan>& plan, GameObject& parent);

} // namespace iw::game

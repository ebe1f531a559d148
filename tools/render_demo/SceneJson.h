#pragma once
#include <nlohmann/json.hpp>

namespace iw {
class Scene;

// The scene as scene-file JSON ({"objects": [...]}), storing only what differs from defaults.
nlohmann::json sceneToJson(const Scene& scene);

} // namespace iw

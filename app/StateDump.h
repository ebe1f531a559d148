#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace iw {
class GameObject;
class Scene;
} // namespace iw

namespace iw::app {

// The game state as JSON, for bug reports and scenario tests: the sections the game adds
// (GameConstants...), the store, the object tree (active objects with their components'
// registered fields; inactive ones by name only), the log and the request journals.
nlohmann::json dumpState(const Scene* scene);
nlohmann::json dumpObject(const GameObject& o);
// Written through a temporary file and a rename, so a reader never sees half a dump.
bool writeStateFile(const std::string& path, const nlohmann::json& state);

} // namespace iw::app

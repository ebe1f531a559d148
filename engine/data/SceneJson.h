#pragma once
#include "engine/data/JsonFile.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace iw {

// Deepest nesting a scene or prefab file may have: about a hundred levels of children.
constexpr std::size_t kSceneMaxDepth = 256;

// Parses the text of a scene or prefab file. Comments (// and /* */) are allowed so designers
// can annotate levels. A JSON syntax error, a number out of range or nesting deeper than
// kSceneMaxDepth throws SceneError with the file, line and column.
// A key given twice in one object is kept under duplicateKey(key) instead of silently
// replacing the first, so the loader can report it where it stands.
nlohmann::json parseSceneJson(std::string_view text, const std::string& file);

} // namespace iw

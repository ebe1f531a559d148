#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace iw {

// Parses the text of a scene or prefab file. Comments (// and /* */) are allowed so designers
// can annotate levels. A JSON syntax error throws SceneError with the file, line and column.
// A key given twice in one object is kept under duplicateKey(key) instead of silently
// replacing the first, so the loader can report it where it stands.
nlohmann::json parseSceneJson(std::string_view text, const std::string& file);

std::string duplicateKey(std::string_view key);
// True for a key made by duplicateKey; `original` then holds the key as written.
bool isDuplicateKey(std::string_view key, std::string_view* original = nullptr);

} // namespace iw

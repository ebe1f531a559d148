/*
 * Parses scene and prefab text with comments allowed and repeated keys marked, and rethrows each
 * JsonFileError as a SceneError with the same line and column.
 */
#include "engine/data/SceneJson.h"
#include "engine/data/SceneError.h"

namespace iw {

nlohmann::json parseSceneJson(std::string_view text, const std::string& file) {
    JsonLimits limits;
    limits.maxDepth = kSceneMaxDepth;
    limits.comments = true;
    limits.markDuplicates = true;
    try {
        return parseJsonFile(text, file, limits);
    } catch (const JsonFileError& e) {
        SceneLocation where;
        where.file = file;
        where.line = e.line();
        where.column = e.column();
        throw SceneError(where, e.detail());
    }
}

} // namespace iw

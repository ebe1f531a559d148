/*
 * Composes the one-line message of a SceneError from the filled parts of its location, and keeps
 * location and detail separately for code that reports them again elsewhere.
 */
#include "engine/data/SceneError.h"
#include "engine/data/Assets.h"

namespace iw {
namespace {

std::string describe(const SceneLocation& w, const std::string& detail) {
    std::string m = w.file.empty() ? std::string("(scene)") : Assets::displayName(w.file);
    if (w.line > 0) {
        m += ":" + std::to_string(w.line);
        if (w.column > 0) m += ":" + std::to_string(w.column);
    }
    if (!w.object.empty()) m += ": object \"" + w.object + "\"";
    if (!w.component.empty()) m += ": component " + w.component;
    if (!w.field.empty()) m += (w.component.empty() ? ": field \"" : " field \"") + w.field + "\"";
    return m + ": " + detail;
}

} // namespace

// The base class is initialised first, so describe reads both arguments before they are moved
// from.
SceneError::SceneError(SceneLocation where, std::string detail)
    : std::runtime_error(describe(where, detail)), where_(std::move(where)), detail_(std::move(detail)) {}

} // namespace iw

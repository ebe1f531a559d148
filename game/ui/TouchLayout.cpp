#include "game/ui/TouchLayout.h"

#include "engine/store/KeyValueStore.h"
#include "engine/store/SafeFile.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace iw::game {
namespace {

using json = nlohmann::json;
constexpr int kVersion = 1;

struct State {
    bool loaded = false;
    TouchLayout layout;
    uint64_t revision = 1;
};
State& state() {
    static State s;
    return s;
}

float number(const json& e, const char* field, const std::string& key) {
    auto it = e.find(field);
    if (it == e.end()) throw std::runtime_error("entries." + key + ": no \"" + field + "\"");
    if (!it->is_number()) throw std::runtime_error("entries." + key + "." + field + ": expected a number");
    // Bounded before it becomes a float (a double past a float's range has no float); the
    // layout's own ranges clamp it afterwards.
    const double d = it->get<double>();
    return static_cast<float>(std::isfinite(d) ? std::clamp(d, -1e9, 1e9) : 0.0);
}

} // namespace

TouchLayout::Entry TouchLayout::entry(const std::string& key) const {
    auto it = entries.find(key);
    return it == entries.end() ? Entry{} : it->second;
}

TouchLayout::Entry TouchLayout::clamped(Entry e) {
    auto finite = [](float v, float def) { return std::isfinite(v) ? v : def; };
    e.offset.x = std::clamp(finite(e.offset.x, 0.0f), -kMaxOffset, kMaxOffset);
    e.offset.y = std::clamp(finite(e.offset.y, 0.0f), -kMaxOffset, kMaxOffset);
    e.scale = std::clamp(finite(e.scale, 1.0f), kMinScale, kMaxScale);
    e.opacity = std::clamp(finite(e.opacity, 1.0f), kMinOpacity, 1.0f);
    return e;
}

json TouchLayout::toJson() const {
    json out = json::object();
    for (const auto& [key, e] : entries)
        out[key] = {{"x", e.offset.x}, {"y", e.offset.y}, {"scale", e.scale}, {"opacity", e.opacity}};
    return {{"version", kVersion}, {"entries", out}};
}

TouchLayout TouchLayout::fromJson(const json& j) {
    if (!j.is_object()) throw std::runtime_error("expected an object");
    auto v = j.find("version");
    if (v == j.end() || !v->is_number_integer() || v->get<int64_t>() != kVersion)
        throw std::runtime_error("expected \"version\": " + std::to_string(kVersion));
    auto es = j.find("entries");
    if (es == j.end() || !es->is_object()) throw std::runtime_error("no \"entries\" object");
    TouchLayout out;
    for (auto& [key, e] : es->items()) {
        if (!e.is_object()) throw std::runtime_error("entries." + key + ": expected an object");
        Entry entry;
        entry.offset = {number(e, "x", key), number(e, "y", key)};
        entry.scale = number(e, "scale", key);
        entry.opacity = number(e, "opacity", key);
        out.entries[key] = clamped(entry);
    }
    return out;
}

std::filesystem::path TouchLayout::file() {
    std::filesystem::path folder = KeyValueStore::hasGlobal() ? KeyValueStore::global().folder() : KeyValueStore::defaultFolder();
    return folder / "touch_layout.json";
}

const TouchLayout& TouchLayout::current() {
    State& s = state();
    if (!s.loaded) {
        s.loaded = true;
        TouchLayout read;
        std::optional<json> j = safefile::readJson(file(), [&](const json& j) { read = fromJson(j); });
        s.layout = j ? read : TouchLayout{};
        ++s.revision;
    }
    return s.layout;
}

void TouchLayout::set(const TouchLayout& layout) {
    State& s = state();
    s.loaded = true;
    s.layout = layout;
    for (auto& [key, e] : s.layout.entries) e = clamped(e);
    ++s.revision;
    if (KeyValueStore::hasGlobal() && KeyValueStore::global().readOnly()) return; // as prefs.json: nothing saved
    safefile::writeJson(file(), s.layout.toJson());
}

uint64_t TouchLayout::revision() {
    current();
    return state().revision;
}

void TouchLayout::reload() {
    state().loaded = false;
    ++state().revision;
}

} // namespace iw::game

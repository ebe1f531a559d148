/*
 * Turns a live scene into nested JSON. sceneToJson walks the root objects, object() recurses
 * through the transform's children, and component() writes fields through the type info. Values
 * equal to a default are left out to keep the output short.
 */
#include "SceneJson.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

#include <cmath>
#include <map>

namespace iw {
namespace {

json vec(const glm::vec3& v) {
    auto r = [](float f) { return std::round(f * 1e4f) / 1e4f; };
    return json::array({r(v.x), r(v.y), r(v.z)});
}

// Floats as a designer would type them: 0.7, not 0.699999988.
void tidy(json& j) {
    if (j.is_number_float()) {
        // Worked in double: 0.699999988 * 1e4 is 6999.99988, which rounds to 7000 and comes back
        // as 0.7.
        j = std::round(j.get<double>() * 1e4) / 1e4;
    } else if (j.is_structured()) {
        for (auto& e : j) tidy(e);
    }
}

json component(const Component& c) {
    const TypeInfo* info = c.typeInfo();
    json out = {{"type", info->name}};
    if (!c.enabled()) out["enabled"] = false;
    // One default instance per type, built on first use and shared by later calls. A type without
    // create has nothing to compare with, so all its fields are written.
    static std::map<const TypeInfo*, std::unique_ptr<Component>> defaults;
    auto& def = defaults[info];
    if (!def && info->create) def = info->create();
    for (const FieldInfo* f : info->allFields()) {
        json v = f->write(c);
        // Compared before rounding, so 0.70001 against a default of 0.7 is still written, as 0.7.
        if (!def || v != f->write(*def)) {
            tidy(v);
            out[f->name] = v;
        }
    }
    return out;
}

json object(const GameObject& o) {
    json out = {{"name", o.name()}};
    if (o.tag() != "Untagged") out["tag"] = o.tag();
    if (!o.activeSelf()) out["active"] = false;
    const Transform& t = o.transform();
    if (t.localPosition() != glm::vec3(0.0f)) out["position"] = vec(t.localPosition());
    glm::vec3 e = t.localEulerAngles();
    // A tolerance, not an exact test: angles with a combined length up to 1e-4 count as unrotated.
    if (glm::length(e) > 1e-4f) out["rotation"] = vec(e);
    if (t.localScale() != glm::vec3(1.0f)) out["scale"] = vec(t.localScale());
    json comps = json::array();
    for (auto& c : o.components())
        if (!c->destroyed() && c->typeInfo()) comps.push_back(component(*c));
    if (!comps.empty()) out["components"] = comps;
    json children = json::array();
    for (Transform* child : t.children()) children.push_back(object(child->gameObject()));
    if (!children.empty()) out["children"] = children;
    return out;
}

} // namespace

json sceneToJson(const Scene& scene) {
    json objects = json::array();
    for (GameObject* r : scene.roots()) objects.push_back(object(*r));
    return {{"objects", objects}};
}

} // namespace iw

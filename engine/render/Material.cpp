/*
 * Keeps a process-wide library of materials by name and reads and writes material fields as those
 * names. The library holds its own reference, so a material lives on when no renderer uses it.
 */
#include "engine/render/Material.h"

#include <map>

namespace iw {

std::shared_ptr<Material> Material::shared(const std::string& name) {
    static std::map<std::string, std::shared_ptr<Material>> library;
    auto& slot = library[name];
    if (!slot) {
        slot = std::make_shared<Material>();
        slot->name = name;
    }
    return slot;
}

void FieldTraits<std::shared_ptr<Material>>::read(std::shared_ptr<Material>& v, const json& j, FieldContext*) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string() || j.get<std::string>().empty()) throw FieldError("expected a material name, got " + jsonKind(j));
    v = Material::shared(j.get<std::string>());
}

json FieldTraits<std::shared_ptr<Material>>::write(const std::shared_ptr<Material>& v) {
    // A material without a name can't be looked up again, so it is written as null.
    return v && !v->name.empty() ? json(v->name) : json(nullptr);
}

} // namespace iw

/*
 * Keeps the process-wide registry of component types and turns JSON into field values and back.
 * add() takes ownership of a TypeInfo and indexes it by name and by C++ type. Lookups of fields,
 * operations and type names start at a type and follow its base names upwards, so the most derived
 * match wins; callOperation and findComponentOn build on these walks. On the JSON side, the
 * single-number readers return false for input that does not fit, while readFloats and the field
 * traits throw FieldError with a message for the user.
 */
#include "engine/core/TypeRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace iw {
namespace {
// Looked up for every component a scene file adds and every field it sets, and for each base
// on the way: hashed, since ordered maps compared names over the whole registry.
struct Tables {
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName; // owns, in name order
    // The views point into heap-allocated TypeInfo objects, so they survive growth of the maps,
    // but a registered name must not be altered.
    std::unordered_map<std::string_view, const TypeInfo*> named;         // keys are the owned names
    std::unordered_map<std::type_index, TypeInfo*> byType;
    // Every added component is looked up by its type_info; hashing a type_index hashes the
    // type's whole mangled name, the object's address is enough once it has been seen. Filled
    // as types are met: components are added on the main thread only, as scenes are built.
    std::unordered_map<const std::type_info*, TypeInfo*> seen;
};
Tables& tables() {
    static Tables t;
    return t;
}
} // namespace

TypeInfo& TypeRegistry::add(TypeInfo info) {
    auto& t = tables();
    // Checked before the tables are touched, so a duplicate name leaves them unchanged.
    if (t.byName.count(info.name)) throw std::logic_error("component type registered twice: " + info.name);
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    // Taken before the move below empties owned.
    TypeInfo* p = owned.get();
    t.byType[p->cppType] = p;
    t.named.emplace(p->name, p);
    t.byName.emplace(p->name, std::move(owned));
    return *p;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
    auto& t = tables();
    auto it = t.named.find(name);
    return it == t.named.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) {
    auto& t = tables();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(const std::type_info& type) {
    auto& t = tables();
    if (auto it = t.seen.find(&type); it != t.seen.end()) return it->second;
    // A type may have more than one type_info object; type_index compares the types themselves, so
    // an unseen address still finds its entry and is then remembered.
    auto it = t.byType.find(std::type_index(type));
    if (it == t.byType.end()) return nullptr; // not kept: the type may be registered later
    t.seen.emplace(&type, it->second);
    return it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() {
    std::vector<const TypeInfo*> out;
    // Walking byName makes the result independent of registration order.
    for (auto& [k, v] : tables().byName) out.push_back(v.get());
    return out;
}

// Resolved by name on each call, so a base may be registered after its derived types. An
// unregistered base gives null, which ends the walks as if there were none.
const TypeInfo* TypeInfo::base() const { return baseName.empty() ? nullptr : TypeRegistry::find(baseName); }

const FieldInfo* TypeInfo::findField(std::string_view field) const {
    // The type's own fields come before inherited ones, so a field declared again hides the
    // base's.
    for (const TypeInfo* t = this; t; t = t->base())
        for (auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::findOp(std::string_view op) const {
    for (const TypeInfo* t = this; t; t = t->base())
        for (auto& o : t->ops)
            if (o.name == op) return &o;
    return nullptr;
}

bool TypeInfo::isA(std::string_view typeName) const {
    for (const TypeInfo* t = this; t; t = t->base())
        if (t->name == typeName) return true;
    return false;
}

std::vector<const FieldInfo*> TypeInfo::allFields() const {
    std::vector<const FieldInfo*> out;
    // Base fields come first, the reverse of findField's order, and a name declared again in a
    // derived type is listed twice.
    if (const TypeInfo* b = base()) out = b->allFields();
    for (auto& f : fields) out.push_back(&f);
    return out;
}

bool callOperation(Component& c, const std::string& method, const json& args) {
    const TypeInfo* t = c.typeInfo();
    const OpInfo* op = t ? t->findOp(method) : nullptr;
    if (!op) return false;
    // Arguments that are not a list are replaced by an empty one, so the operation can count on an
    // array.
    op->call(c, args.is_array() ? args : json::array());
    return true;
}

std::string jsonKind(const json& j) {
    switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "bool " + j.dump();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "int " + j.dump();
    case json::value_t::number_float: return "number " + j.dump();
    case json::value_t::string: return "string " + j.dump();
    case json::value_t::array: return "list";
    case json::value_t::object: return "object";
    default: return "value";
    }
}

std::string pathOf(const Object* o) {
    if (auto* g = dynamic_cast<const GameObject*>(o)) return g->path();
    if (auto* c = dynamic_cast<const Component*>(o)) return c->gameObject().path() + ":" + c->typeName();
    return o ? o->name() : std::string();
}

Component* findComponentOn(GameObject& o, const std::string& typeName) {
    for (auto& c : o.components())
        if (!c->destroyed() && c->typeInfo() && c->typeInfo()->isA(typeName)) return c.get();
    return nullptr;
}

// Accepts floats with a whole value as well: 3.0 reads as 3, while 3.5 is refused.
bool readWholeNumber(const json& j, int64_t& out) {
    if (j.is_number_unsigned()) {
        auto u = j.get<uint64_t>();
        // Values above 2^63 - 1 would turn negative in the cast.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    // This test is also true for unsigned values, which is why they are handled first.
    if (j.is_number_integer()) {
        out = j.get<int64_t>();
        return true;
    }
    double d = 0;
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    if (!readFiniteNumber(j, d) || d != std::floor(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return false;
    out = static_cast<int64_t>(d);
    return true;
}

bool readFiniteNumber(const json& j, double& out) {
    if (!j.is_number()) return false;
    // out is overwritten even when the result is false because the number is not finite.
    out = j.get<double>();
    return std::isfinite(out);
}

void readFloats(float* out, int n, const json& j, const char* what) {
    if (!j.is_array() || static_cast<int>(j.size()) != n)
        throw FieldError(std::string("expected ") + what + " (a list of " + std::to_string(n) + " numbers), got " + jsonKind(j));
    for (int i = 0; i < n; ++i) {
        double d = 0;
        if (!j[static_cast<size_t>(i)].is_number()) throw FieldError(std::string("expected numbers in ") + what);
        // 1e39 is a finite double but too large for a float, so it is refused before the cast.
        if (!readFiniteNumber(j[static_cast<size_t>(i)], d) || std::fabs(d) > std::numeric_limits<float>::max())
            throw FieldError(std::string("number out of range in ") + what);
        // Elements before a bad one are already written when the error is thrown; callers that
        // must keep the old value read into a local array first.
        out[i] = static_cast<float>(d);
    }
}

void FieldTraits<glm::quat>::read(glm::quat& v, const json& j, FieldContext*) {
    glm::vec3 e;
    // Fills x, y and z through one pointer. Reading into a local leaves v unchanged if this
    // throws.
    readFloats(&e.x, 3, j, "rotation in degrees [x, y, z]");
    v = Transform::quatFromEuler(e);
}

json FieldTraits<glm::quat>::write(const glm::quat& v) {
    // Angles come back in [0, 360), so a rotation given as [0, -90, 0] is written as about [0,
    // 270, 0].
    glm::vec3 e = Transform::eulerFromQuat(v);
    return json::array({e.x, e.y, e.z});
}

void FieldTraits<Color>::read(Color& v, const json& j, FieldContext*) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        auto hex = [&](size_t i) -> float {
            // Two digits make one channel: "80" is 128, or about 0.502. It runs only after the
            // check below, since stoi throws its own exception type on text without digits.
            return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                  s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok) throw FieldError("expected colour \"#rrggbb\" or \"#rrggbbaa\", got " + jsonKind(j));
        v = Color(hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f);
        return;
    }
    // Three numbers mean an opaque colour. Other shapes fall through to the four-number form,
    // whose error then describes what was expected.
    if (j.is_array() && j.size() == 3) {
        float c[3];
        readFloats(c, 3, j, "colour");
        v = Color(c[0], c[1], c[2], 1.0f);
        return;
    }
    float c[4];
    readFloats(c, 4, j, "colour [r, g, b, a]");
    v = Color(c[0], c[1], c[2], c[3]);
}

void FieldTraits<Ref<GameObject>>::read(Ref<GameObject>& v, const json& j, FieldContext* ctx) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) throw FieldError("expected an object path, got " + jsonKind(j));
    if (!ctx) throw FieldError("references cannot be given here");
    std::string text = j.get<std::string>();
    Ref<GameObject>* target = &v;
    // The callback holds the address of v and its own copy of the text, so the Ref must stay in
    // place until resolveObject has called it.
    ctx->resolveObject(text, [target, text](GameObject* o) {
        if (!o) throw FieldError("unresolved reference '" + text + "': no such object");
        target->reset(o);
    });
}

// Uses the same forms read accepts: a path string, or null for an empty reference.
json FieldTraits<Ref<GameObject>>::write(const Ref<GameObject>& v) { return v ? json(v->path()) : json(nullptr); }

void FieldTraits<Ref<GameObject>>::remap(Ref<GameObject>& v, const Remap& m) {
    // The cast relies on the mapping returning a GameObject for a GameObject.
    if (GameObject* g = v.get()) v.reset(static_cast<GameObject*>(m(g)));
}

} // namespace iw

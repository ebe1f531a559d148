/*
 * Converts component fields between C++ values and designer JSON, with one FieldTraits
 * specialisation chosen at compile time from the field's type. The scalar readers test the JSON's
 * kind and range first and throw FieldError before they touch the field, so a bad value leaves the
 * old one in place. References take a longer path: the reader parses the path and hands a callback
 * to the FieldContext, which fills the field once the target can be looked up. After a clone,
 * remapField goes through the same traits again to point references at the copied objects.
 */
#pragma once
#include "engine/core/Color.h"
#include "engine/core/Ref.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace iw {

class GameObject;
class Component;
using json = nlohmann::json;

// Thrown while reading a designer value; the scene loader adds the file, object and field.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a field reader needs from the scene loader: references are resolved once the whole
// scene (or prefab instance) exists. `set` may throw FieldError to report a bad target.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // A path that names no object is passed on as null, so each callback has to test its argument
    // before using it.
    virtual void resolveObject(const std::string& path, std::function<void(GameObject*)> set) = 0;
};

// Maps an original object or component to its clone while instantiating; others map to themselves.
using Remap = std::function<Object*(Object*)>;

std::string jsonKind(const json& j);
std::string pathOf(const Object* o); // "Scene/Path" or "Scene/Path:Type"
Component* findComponentOn(GameObject& o, const std::string& typeName);

// Left undefined on purpose: a field of an unsupported type fails to compile instead of being
// skipped at run time. The second parameter is the slot where the specialisations below put their
// enable_if conditions.
template <class T, class = void>
struct FieldTraits; // specialised per supported field type

template <>
struct FieldTraits<bool> {
    // The name also appears in error texts of the list reader, as in "expected a list of bool, got
    // ...".
    static constexpr const char* name = "bool";
    static void read(bool& v, const json& j, FieldContext*) {
        if (!j.is_boolean()) throw FieldError("expected bool, got " + jsonKind(j));
        v = j.get<bool>();
    }
    static json write(const bool& v) { return v; }
};

// A whole number of a designer value, or why not; huge and fractional values are refused.
bool readWholeNumber(const json& j, int64_t& out);
// A false result makes the float reader report the number as out of range, since it has already
// checked that the value is a number.
bool readFiniteNumber(const json& j, double& out);

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr const char* name = "int";
    // The value goes through int64_t so that the range is tested before narrowing. For a uint8_t
    // field, 300 is a whole number but fails against 255 and throws, where a bare cast would store
    // 44.
    static void read(T& v, const json& j, FieldContext*) {
        int64_t i = 0;
        if (!readWholeNumber(j, i)) throw FieldError("expected int, got " + jsonKind(j));
        if constexpr (std::is_unsigned_v<T>) {
            // The sign has to be tested before the cast: -1 as uint64_t is the largest value of
            // that type and would pass the limit of a uint64_t field.
            if (i < 0 || static_cast<uint64_t>(i) > std::numeric_limits<T>::max())
                throw FieldError("int " + std::to_string(i) + " out of range 0.." + std::to_string(std::numeric_limits<T>::max()));
        } else {
            if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max())
                throw FieldError("int " + std::to_string(i) + " out of range " + std::to_string(std::numeric_limits<T>::min()) +
                                 ".." + std::to_string(std::numeric_limits<T>::max()));
        }
        v = static_cast<T>(i);
    }
    static json write(const T& v) { return v; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr const char* name = "int";
    static void read(T& v, const json& j, FieldContext*) {
        int64_t i = 0;
        // Stricter than the int reader's own test: 2.0 is held as a floating-point number by the
        // JSON library, so is_number_integer refuses it here before its value is looked at.
        if (!j.is_number_integer() || !readWholeNumber(j, i)) throw FieldError("expected int (enum), got " + jsonKind(j));
        using U = std::underlying_type_t<T>;
        // The limits are those of the underlying type, not of the enumerators. With a uint8_t
        // enum, 256 throws, while 200 is accepted whether or not an enumerator has that value.
        if (i < static_cast<int64_t>(std::numeric_limits<U>::min()) || i > static_cast<int64_t>(std::numeric_limits<U>::max()))
            throw FieldError("enum value " + std::to_string(i) + " out of range");
        v = static_cast<T>(i);
    }
    static json write(const T& v) { return static_cast<int64_t>(v); }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr const char* name = "float";
    static void read(T& v, const json& j, FieldContext*) {
        double d = 0;
        if (!j.is_number()) throw FieldError("expected number, got " + jsonKind(j));
        // Tested in double before the cast, because converting a double beyond the range of float
        // is undefined. For a float field 1e39 is refused, as the largest float is about 3.4e38.
        if (!readFiniteNumber(j, d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            throw FieldError("number " + j.dump() + " out of range");
        v = static_cast<T>(d);
    }
    static json write(const T& v) { return v; }
};

template <>
struct FieldTraits<std::string> {
    static constexpr const char* name = "string";
    static void read(std::string& v, const json& j, FieldContext*) {
        if (!j.is_string()) throw FieldError("expected string, got " + jsonKind(j));
        v = j.get<std::string>();
    }
    static json write(const std::string& v) { return v; }
};

void readFloats(float* out, int n, const json& j, const char* what);

template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static constexpr const char* name = N == 2 ? "vec2" : N == 3 ? "vec3" : "vec4";
    // Passes the address of the first component and relies on glm keeping x, y, z and w next to
    // each other as plain floats.
    static void read(V& v, const json& j, FieldContext*) { readFloats(&v[0], N, j, name); }
    static json write(const V& v) {
        json a = json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};

// Rotations are written as Euler degrees [x, y, z].
template <>
struct FieldTraits<glm::quat> {
    static constexpr const char* name = "rotation";
    static void read(glm::quat& v, const json& j, FieldContext*);
    static json write(const glm::quat& v);
};

// Colours: [r, g, b], [r, g, b, a] (0..1) or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Color> {
    static constexpr const char* name = "color";
    static void read(Color& v, const json& j, FieldContext*);
    static json write(const Color& v) { return json::array({v.r, v.g, v.b, v.a}); }
};

// Object references: a path in the scene, or null.
template <>
struct FieldTraits<Ref<GameObject>> {
    static constexpr const char* name = "object";
    static void read(Ref<GameObject>& v, const json& j, FieldContext* ctx);
    static json write(const Ref<GameObject>& v);
    static void remap(Ref<GameObject>& v, const Remap& m);
};

// Component references: "Path/To/Object" (first component of the field's type) or
// "Path/To/Object:TypeName".
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr const char* name = "component";
    // Null clears the reference at once and needs no context. Text is only parsed here; the lookup
    // and the assignment happen in the callback, so v may still hold its earlier value when read
    // returns.
    static void read(Ref<T>& v, const json& j, FieldContext* ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        if (!j.is_string()) throw FieldError("expected a component path, got " + jsonKind(j));
        if (!ctx) throw FieldError("references cannot be given here");
        std::string text = j.get<std::string>();
        // Splits at the last colon: "City/Bank:Door" gives object "City/Bank" and type "Door".
        // Without a colon, or with nothing after it, the type name is empty and the first
        // component of type T is taken.
        size_t colon = text.rfind(':');
        std::string objPath = colon == std::string::npos ? text : text.substr(0, colon);
        std::string typeName = colon == std::string::npos ? std::string() : text.substr(colon + 1);
        // The callback keeps the address of the field, so the field must neither move nor be
        // destroyed before the context has run it.
        Ref<T>* target = &v;
        ctx->resolveObject(objPath, [target, typeName, text](GameObject* o) {
            if (!o) throw FieldError("unresolved reference '" + text + "': no such object");
            T* found = nullptr;
            if (!typeName.empty()) {
                // Gives null both when the object has no component of that name and when it has
                // one that is not a T. Either case ends in the "no matching component" error.
                found = dynamic_cast<T*>(findComponentOn(*o, typeName));
            } else {
                found = firstOf(*o);
            }
            if (!found) throw FieldError("unresolved reference '" + text + "': no matching component");
            target->reset(found);
        });
    }
    static T* firstOf(GameObject& o);
    static json write(const Ref<T>& v) {
        return v ? json(pathOf(v.get())) : json(nullptr);
    }
    static void remap(Ref<T>& v, const Remap& m) {
        // The cast is unchecked, so the map must return an object of the same type as the one it
        // was given. Empty references are left as they are.
        if (T* t = v.get()) v.reset(static_cast<T*>(m(t)));
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr const char* name = "list";
    static void read(std::vector<T>& v, const json& j, FieldContext* ctx) {
        if (!j.is_array()) throw FieldError(std::string("expected a list of ") + FieldTraits<T>::name + ", got " + jsonKind(j));
        v.clear();
        // Sized once before any element is read, because reference elements hand out their
        // addresses to callbacks that may run later. Growing the list element by element would
        // move them and leave those addresses dangling.
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldTraits<T>::read(v[i], j[i], ctx);
            } catch (const FieldError& e) {
                // Adds the index at each level of nesting, so a wrong value in a list of lists
                // reads "[2]: [0]: expected int, got ...".
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
    }
    static json write(const std::vector<T>& v) {
        json a = json::array();
        for (auto& e : v) a.push_back(FieldTraits<T>::write(e));
        return a;
    }
    static void remap(std::vector<T>& v, const Remap& m) {
        // Lists of plain values compile to an empty body here, while nested lists pass the map
        // down to their innermost references.
        if constexpr (requires(T& e) { FieldTraits<T>::remap(e, m); })
            for (auto& e : v) FieldTraits<T>::remap(e, m);
    }
};

template <class T>
void remapField(T& v, const Remap& m) {
    // Can be called for a field of any type: the test is made at compile time, and types without a
    // remap function are left alone.
    if constexpr (requires { FieldTraits<T>::remap(v, m); }) FieldTraits<T>::remap(v, m);
}

} // namespace iw

#include "engine/core/GameObject.h"

namespace iw {
// Defined down here because getComponent needs the full GameObject class, which is only forward
// declared where the trait uses it.
template <class T>
T* FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::firstOf(GameObject& o) {
    return o.getComponent<T>();
}
} // namespace iw

#pragma once
#include "engine/core/FieldTraits.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace iw {

class Component;

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<void(Component&, const json&, FieldContext*)> read; // throws FieldError
    std::function<json(const Component&)> write;
    // Copies the value from one instance to another, then points references at clones.
    std::function<void(const Component& from, Component& to, const Remap&)> copy;
};

struct OpInfo {
    std::string name;
    int arity = 0;
    std::function<void(Component&, const json& args)> call; // args: array of `arity` values
};

// What the scene data knows of a component type: how to make one, its designer fields and its
// bindable operations. Each type registers itself once, in its own .cpp.
struct TypeInfo {
    std::string name;
    std::string baseName;
    std::type_index cppType = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const TypeInfo* base() const;
    const FieldInfo* findField(std::string_view field) const;
    const OpInfo* findOp(std::string_view op) const;
    bool isA(std::string_view typeName) const;
    std::vector<const FieldInfo*> allFields() const; // base fields first
};

class TypeRegistry {
public:
    static TypeInfo& add(TypeInfo info);
    static const TypeInfo* find(std::string_view name);
    static const TypeInfo* find(std::type_index type);
    static const TypeInfo* find(const std::type_info& type); // the same, faster for a type seen before
    static std::vector<const TypeInfo*> all();
};

// By value even for `const T&` parameters: the argument lives until the call returns.
template <class T>
std::decay_t<T> argFromJson(const json& j) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, json>) {
        return j;
    } else {
        D v{};
        FieldTraits<D>::read(v, j, nullptr);
        return v;
    }
}

template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // Fields and operations of a registered base type are found through it.
    TypeBuilder& base(const char* baseName) {
        info_.baseName = baseName;
        return *this;
    }

    template <class M, class Owner>
    TypeBuilder& field(const char* name, M Owner::*member) {
        static_assert(std::is_base_of_v<Owner, C>);
        FieldInfo f;
        f.name = name;
        f.typeName = FieldTraits<M>::name;
        f.read = [member](Component& c, const json& j, FieldContext* ctx) {
            FieldTraits<M>::read(static_cast<C&>(c).*member, j, ctx);
        };
        f.write = [member](const Component& c) { return FieldTraits<M>::write(static_cast<const C&>(c).*member); };
        f.copy = [member](const Component& from, Component& to, const Remap& m) {
            M& dst = static_cast<C&>(to).*member;
            dst = static_cast<const C&>(from).*member;
            remapField(dst, m);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R, class Owner, class... A>
    TypeBuilder& op(const char* name, R (Owner::*fn)(A...)) {
        static_assert(std::is_base_of_v<Owner, C>);
        OpInfo o;
        o.name = name;
        o.arity = sizeof...(A);
        o.call = [fn](Component& c, const json& args) {
            callWith(static_cast<C&>(c), fn, args, std::index_sequence_for<A...>{});
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }

private:
    template <class R, class Owner, class... A, size_t... I>
    static void callWith(C& c, R (Owner::*fn)(A...), const json& args, std::index_sequence<I...>) {
        if (!args.is_array() || args.size() != sizeof...(A))
            throw FieldError("expected " + std::to_string(sizeof...(A)) + " argument(s)");
        (c.*fn)(argFromJson<A>(args[I])...);
    }
    TypeInfo& info_;
};

// Registers component type C under `name`:
//   static const auto reg = registerComponent<Spinner>("Spinner", [](auto& t) {
//       t.field("speed", &Spinner::speed).op("Reverse", &Spinner::Reverse);
//   });
template <class C>
const TypeInfo& registerComponent(const char* name, const std::function<void(TypeBuilder<C>&)>& describe = {}) {
    TypeInfo info;
    info.name = name;
    info.cppType = typeid(C);
    if constexpr (!std::is_abstract_v<C>) info.create = [] { return std::unique_ptr<Component>(new C()); };
    TypeBuilder<C> b(info);
    if (describe) describe(b);
    return TypeRegistry::add(std::move(info));
}

// Calls op `method` of the first component on `target` that has it; arguments as JSON array.
bool callOperation(Component& c, const std::string& method, const json& args);

} // namespace iw

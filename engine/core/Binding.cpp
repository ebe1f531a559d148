/*
 * Turns a control's scene data into a list of named calls and runs them when the control fires.
 * Reading checks types, operations and argument counts against the registry at once, but leaves
 * target paths to the field context, which hands back the object through a callback. Invoking
 * looks the component up again by name on the target, logs what it cannot call and goes on to the
 * next entry, then runs the code listeners. Remapping points the calls of a copied binding at the
 * copied objects.
 */
#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace iw {

void Binding::invoke(const json& value) const {
    // Copies: a call may load a scene or rebind this very control.
    const auto calls_ = calls;
    const auto listeners = listeners_;
    for (const Call& c : calls_) {
        GameObject* target = c.target.get();
        // Targets can be destroyed after loading, so a missing one costs a warning and only this
        // call.
        if (!target) {
            log::warn("binding {}.{}: target {} is gone", c.component, c.method, c.targetPath);
            continue;
        }
        Component* comp = findComponentOn(*target, c.component);
        if (!comp) {
            log::warn("binding {}.{}: no {} on {}", c.component, c.method, c.component, c.targetPath);
            continue;
        }
        const OpInfo* op = comp->typeInfo()->findOp(c.method);
        json args = c.args;
        // A slider at 0.5 with no args calls a one-argument operation with [0.5]; an operation
        // without arguments still gets the empty list.
        if (args.empty() && op && op->arity == 1) args = json::array({value});
        // Only a FieldError is contained here. Another exception leaves invoke and skips the
        // remaining calls and listeners.
        try {
            callOperation(*comp, c.method, args);
        } catch (const FieldError& e) {
            log::error("binding {}.{} on {}: {}", c.component, c.method, c.targetPath, e.what());
        }
    }
    // These come from the copy, so a listener removed by one of the calls above still runs this
    // time.
    for (auto& [key, fn] : listeners) fn(value);
}

void Binding::addListener(const void* key, std::function<void(const json&)> fn) {
    listeners_.emplace_back(key, std::move(fn));
}

// Drops every listener under the key, as one key may have been added more than once.
void Binding::removeListener(const void* key) {
    std::erase_if(listeners_, [key](auto& l) { return l.first == key; });
}

void FieldTraits<Binding>::read(Binding& v, const json& j, FieldContext* ctx) {
    if (!j.is_array()) throw FieldError("expected a list of calls, got " + jsonKind(j));
    if (!ctx) throw FieldError("bindings cannot be given here");
    v.calls.clear();
    // Sized once, before the loop: the resolve callbacks keep pointers to these elements, and
    // growing the vector would leave them dangling. For the same reason the list must stay in
    // place until the callbacks have run.
    v.calls.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const json& e = j[i];
        std::string where = "[" + std::to_string(i) + "]: ";
        if (!e.is_object()) throw FieldError(where + "expected {\"target\", \"call\", \"args\"}, got " + jsonKind(e));
        for (auto& [k, val] : e.items())
            if (k != "target" && k != "call" && k != "args") throw FieldError(where + "unknown key '" + k + "'");
        if (!e.contains("target") || !e["target"].is_string()) throw FieldError(where + "missing \"target\" path");
        if (!e.contains("call") || !e["call"].is_string()) throw FieldError(where + "missing \"call\" (\"Type.operation\")");
        std::string call = e["call"].get<std::string>();
        // Splits at the first dot, so "A.b.c" means type A and operation "b.c". A dot at either
        // end is refused because one half would be empty.
        size_t dot = call.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == call.size())
            throw FieldError(where + "\"call\" must be \"Type.operation\", got \"" + call + "\"");
        Binding::Call& c = v.calls[i];
        c.component = call.substr(0, dot);
        c.method = call.substr(dot + 1);
        c.targetPath = e["target"].get<std::string>();
        if (e.contains("args")) {
            if (!e["args"].is_array()) throw FieldError(where + "\"args\" must be a list");
            c.args = e["args"];
        }
        const TypeInfo* type = TypeRegistry::find(c.component);
        if (!type) throw FieldError(where + "unknown component type '" + c.component + "'");
        const OpInfo* op = type->findOp(c.method);
        if (!op) throw FieldError(where + c.component + " has no operation '" + c.method + "'");
        int given = static_cast<int>(c.args.size());
        // The counts must match, except that a one-argument operation may be given none, since
        // invoke then fills in the control's value. Two arguments with one given is an error.
        if (op->arity != given && !(given == 0 && op->arity == 1))
            throw FieldError(where + call + " takes " + std::to_string(op->arity) + " argument(s), " +
                             std::to_string(given) + " given");
        Binding::Call* slot = &c;
        std::string comp = c.component;
        // The type name and the error prefix are captured by value because they are locals of this
        // loop pass.
        ctx->resolveObject(c.targetPath, [slot, comp, where](GameObject* o) {
            if (!o) throw FieldError(where + "unresolved target '" + slot->targetPath + "'");
            if (!findComponentOn(*o, comp)) throw FieldError(where + "target '" + slot->targetPath + "' has no " + comp);
            slot->target.reset(o);
        });
    }
}

json FieldTraits<Binding>::write(const Binding& v) {
    json out = json::array();
    // Writes the stored path, not the live target, so a call whose object has gone still keeps its
    // entry.
    for (auto& c : v.calls) out.push_back({{"target", c.targetPath}, {"call", c.component + "." + c.method}, {"args", c.args}});
    return out;
}

// Listeners are dropped because the map cannot translate their keys or functions. The map must
// return the object itself or its replacement, not null, since the path is read from the result.
void FieldTraits<Binding>::remap(Binding& v, const Remap& m) {
    v.clearListeners();
    for (auto& c : v.calls)
        if (GameObject* g = c.target.get()) {
            auto* mapped = static_cast<GameObject*>(m(g));
            if (mapped != g) {
                c.target.reset(mapped);
                c.targetPath = mapped->path();
            }
        }
}

} // namespace iw

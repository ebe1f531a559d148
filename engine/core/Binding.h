#pragma once
#include "engine/core/FieldTraits.h"

#include <functional>
#include <string>
#include <vector>

namespace iw {

// A control's list of operations to call, set in the scene by name:
//   "onClick": [{"target": "/HUD", "call": "GpUiManager.flyButtonPressed", "args": []}]
// A call with no args on a one-argument operation receives the control's own value (a slider's
// position). Code may add listeners too; those are not part of the scene data.
class Binding {
public:
    struct Call {
        Ref<GameObject> target;
        std::string targetPath;
        std::string component;
        std::string method;
        json args = json::array();
    };

    void invoke(const json& value = nullptr) const;
    void addListener(const void* key, std::function<void(const json&)> fn);
    void removeListener(const void* key);
    void clear() { calls.clear(); listeners_.clear(); }
    bool empty() const { return calls.empty() && listeners_.empty(); }
    void clearListeners() { listeners_.clear(); }

    std::vector<Call> calls;

private:
    std::vector<std::pair<const void*, std::function<void(const json&)>>> listeners_;
};

template <>
struct FieldTraits<Binding> {
    static constexpr const char* name = "binding";
    static void read(Binding& v, const json& j, FieldContext* ctx);
    static json write(const Binding& v);
    static void remap(Binding& v, const Remap& m);
};

} // namespace iw

/*
 * Keeps axes, acceleration and the back key in one function-local static that every call reads or
 * writes. A back press is queued first and becomes visible at the next beginFrame, which also
 * empties the queue, so it lasts one frame.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <map>

namespace iw {
namespace {
struct State {
    // The transparent std::less<> lets getAxis look up a string_view without building a string.
    std::map<std::string, float, std::less<>> axes;
    bool backQueued = false;
    bool backThisFrame = false;
    glm::vec3 acceleration{0.0f, 0.0f, -1.0f};
};
State& state() {
    static State s;
    return s;
}
} // namespace

float Input::getAxis(std::string_view name) {
    auto& a = state().axes;
    auto it = a.find(name);
    return it == a.end() ? 0.0f : it->second;
}

void Input::setAxis(std::string_view name, float value) {
    auto& a = state().axes;
    auto it = a.find(name);
    float v = std::clamp(value, -1.0f, 1.0f);
    if (it == a.end()) a.emplace(std::string(name), v);
    else it->second = v;
}

bool Input::backPressed() { return state().backThisFrame; }
void Input::pressBack() { state().backQueued = true; }

glm::vec3 Input::acceleration() { return state().acceleration; }
void Input::setAcceleration(const glm::vec3& a) { state().acceleration = a; }

void Input::beginFrame() {
    State& s = state();
    s.backThisFrame = s.backQueued;
    s.backQueued = false;
}

void Input::reset() { state() = State{}; }

} // namespace iw

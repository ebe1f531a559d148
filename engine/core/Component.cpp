/*
 * Connects a component to its owner and, through it, to the scene, which runs the routines and
 * delayed calls. The only state managed here is the enabled flag with its onEnable and onDisable
 * pairing, and a note that routines were ever started. Methods that do not test the owner need the
 * component to be attached already.
 */
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

#include <cxxabi.h>
#include <cstdlib>

namespace iw {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::tag() const { return owner_->tag(); }

std::string Component::typeName() const {
    if (type_) return type_->name;
    int status = 0;
    // The demangler allocates the string with malloc, so it is copied and then freed; free accepts
    // the null of a failed call.
    char* d = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string n = status == 0 && d ? d : typeid(*this).name();
    std::free(d);
    return n;
}

bool Component::isActiveAndEnabled() const { return enabled_ && awoken_ && owner_ && owner_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before awake, or on an inactive object, only the flag changes and no hook runs.
    if (!awoken_ || destroyed_ || !owner_->activeInHierarchy()) return;
    if (on && !enabledCalled_) {
        // Set before the hook, so an onEnable that disables its own component gets exactly one
        // matching onDisable.
        enabledCalled_ = true;
        onEnable();
    } else if (!on && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

RoutineHandle Component::startCoroutine(Routine routine) {
    if (!owner_ || !owner_->activeInHierarchy()) {
        log::warn("routine not started: {} is inactive", owner_ ? owner_->path() : std::string("?"));
        return {};
    }
    // Lets stopAllCoroutines skip the scene for components that never started a routine.
    hasRoutines_ = true;
    return owner_->scene().routines().start(*this, std::move(routine));
}

void Component::stopCoroutine(RoutineHandle& handle) {
    if (owner_) owner_->scene().routines().stop(handle);
    handle = {};
}

void Component::stopAllCoroutines() {
    if (owner_ && hasRoutines_) owner_->scene().routines().stopAll(*this);
}

// The negative rate stands for a single call, where invokeRepeating passes a real interval.
void Component::invoke(const std::string& method, float delay) { owner_->scene().invoke(*this, method, delay, -1.0f); }

void Component::invokeRepeating(const std::string& method, float delay, float repeatRate) {
    owner_->scene().invoke(*this, method, delay, repeatRate);
}

void Component::cancelInvoke() { owner_->scene().cancelInvoke(*this, nullptr); }
void Component::cancelInvoke(const std::string& method) { owner_->scene().cancelInvoke(*this, &method); }
bool Component::isInvoking(const std::string& method) const { return owner_->scene().isInvoking(*this, method); }

} // namespace iw

#pragma once
#include "engine/core/Object.h"
#include <type_traits>

namespace iw {

// Weak handle to a game object or component. Reads as empty once the target is destroyed
// (at the end of the frame in which Destroy was asked). Re-read it after every wait.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) { reset(other.get()); }

    void reset(T* target = nullptr) {
        if (target) {
            slot_ = static_cast<const Object*>(target)->handleIndex();
            generation_ = static_cast<const Object*>(target)->handleGeneration();
        } else {
            slot_ = 0;
            generation_ = 0;
        }
    }

    T* get() const {
        if (generation_ == 0) return nullptr;
        Object* o = HandleTable::lookup(slot_, generation_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    // True when the ref was set to something that has since been destroyed.
    bool expired() const { return generation_ != 0 && get() == nullptr; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

} // namespace iw

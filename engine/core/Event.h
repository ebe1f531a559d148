#pragma once
#include "engine/core/Object.h"

#include <array>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

namespace iw {

// Class-wide multicast event: `static inline Event<int> LevelType;` in the owner class.
// Subscribing and unsubscribing take the same (instance, member) pair, so a subscriber that adds
// its handlers in onEnable and removes them in onDisable leaves the list exactly as it found it.
// Raising calls a copy of the list: handlers may subscribe or unsubscribe anyone meanwhile, and
// a handler whose component has been destroyed is skipped. Raising with no handler does nothing.
template <class... Args>
class Event {
public:
    template <class C>
    void subscribe(C* instance, void (C::*member)(Args...)) {
        Handler h;
        h.instance = instance;
        h.key = keyOf(member);
        if constexpr (std::is_base_of_v<Object, C>) {
            h.slot = static_cast<const Object*>(instance)->handleIndex();
            h.generation = static_cast<const Object*>(instance)->handleGeneration();
        }
        h.call = [instance, member](Args... a) { (instance->*member)(a...); };
        handlers_.push_back(std::move(h));
    }

    template <class C>
    void unsubscribe(C* instance, void (C::*member)(Args...)) {
        removeLast(instance, keyOf(member));
    }

    // For handlers that are not members (tools, tests): the key is any stable address.
    void subscribe(const void* key, std::function<void(Args...)> fn) {
        Handler h;
        h.instance = key;
        h.call = std::move(fn);
        handlers_.push_back(std::move(h));
    }
    void unsubscribe(const void* key) { removeLast(key, MemberKey{}); }

    void raise(Args... args) const {
        if (handlers_.empty()) return;
        const std::vector<Handler> copy = handlers_;
        for (const Handler& h : copy) {
            if (h.generation != 0 && !HandleTable::lookup(h.slot, h.generation)) continue;
            h.call(args...);
        }
    }

    bool hasSubscribers() const { return !handlers_.empty(); }
    size_t count() const { return handlers_.size(); }
    void clear() { handlers_.clear(); }

    // Identity of the handler list, for tests that check a subscriber restored it.
    std::vector<std::pair<const void*, std::array<unsigned char, 16>>> snapshot() const {
        std::vector<std::pair<const void*, std::array<unsigned char, 16>>> out;
        for (auto& h : handlers_) out.emplace_back(h.instance, h.key);
        return out;
    }

private:
    using MemberKey = std::array<unsigned char, 16>;
    struct Handler {
        const void* instance = nullptr;
        MemberKey key{};
        uint32_t slot = 0;
        uint32_t generation = 0; // 0: not an engine object, always called
        std::function<void(Args...)> call;
    };

    template <class M>
    static MemberKey keyOf(M member) {
        static_assert(sizeof(M) <= sizeof(MemberKey), "member pointer larger than expected");
        MemberKey k{};
        std::memcpy(k.data(), &member, sizeof(M));
        return k;
    }

    void removeLast(const void* instance, const MemberKey& key) {
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
            if (it->instance == instance && it->key == key) {
                handlers_.erase(std::next(it).base());
                return;
            }
    }

    std::vector<Handler> handlers_;
};

} // namespace iw

#pragma once
#include <algorithm>
#include <vector>

namespace iw {

// The components of one kind that are enabled on active objects, in the order they were
// enabled; they join in onEnable and leave in onDisable, so the renderer never walks the tree.
template <class T>
class Live {
public:
    static const std::vector<T*>& all() { return list(); }
    static void add(T* t) {
        if (std::find(list().begin(), list().end(), t) == list().end()) list().push_back(t);
    }
    static void remove(T* t) { std::erase(list(), t); }

private:
    static std::vector<T*>& list() {
        static std::vector<T*> l;
        return l;
    }
};

} // namespace iw

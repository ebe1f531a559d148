/*
 * Gives each Object a slot in a process-wide table at construction and retires it at destruction,
 * so a stored slot and generation pair stops resolving once its object is gone.
 */
#include "engine/core/Object.h"

namespace iw {

Object::Object() : slot_(HandleTable::acquire(this)) {}
Object::~Object() { HandleTable::release(slot_); }
uint32_t Object::handleGeneration() const { return HandleTable::generation(slot_); }

std::vector<HandleTable::Slot>& HandleTable::slots() {
    static std::vector<Slot> s;
    return s;
}

std::vector<uint32_t>& HandleTable::freeList() {
    static std::vector<uint32_t> f;
    return f;
}

uint32_t HandleTable::acquire(Object* o) {
    auto& s = slots();
    auto& f = freeList();
    if (!f.empty()) {
        uint32_t i = f.back();
        f.pop_back();
        s[i].object = o;
        return i;
    }
    s.push_back(Slot{o, 1});
    return static_cast<uint32_t>(s.size() - 1);
}

void HandleTable::release(uint32_t slot) {
    auto& s = slots();
    s[slot].object = nullptr;
    // With the generation going from 1 to 2 here, a handle saved as (slot, 1) fails the test in
    // lookup even after acquire gives the slot to another object.
    ++s[slot].generation;
    freeList().push_back(slot);
}

Object* HandleTable::lookup(uint32_t slot, uint32_t generation) {
    auto& s = slots();
    if (slot >= s.size() || s[slot].generation != generation) return nullptr;
    return s[slot].object;
}

uint32_t HandleTable::generation(uint32_t slot) { return slots()[slot].generation; }

} // namespace iw

#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace iw {

// Common base of game objects and components: a name and a slot in the handle table, so that
// Ref<T> can tell a live target from a destroyed one without ever dangling.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    uint32_t handleIndex() const { return slot_; }
    uint32_t handleGeneration() const;

protected:
    std::string name_;

private:
    uint32_t slot_;
};

// Index + generation table (the EnTT / Godot ObjectID idea). Slots are reused; the generation
// changes on every release so stale handles read as empty.
class HandleTable {
public:
    static uint32_t acquire(Object* o);
    static void release(uint32_t slot);
    static Object* lookup(uint32_t slot, uint32_t generation);
    static uint32_t generation(uint32_t slot);

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static std::vector<Slot>& slots();
    static std::vector<uint32_t>& freeList();
};

} // namespace iw

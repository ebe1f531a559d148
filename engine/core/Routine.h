#pragma once
#include "engine/core/Ref.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace iw {

class Component;
struct RoutineTask;

// A timed routine written as a coroutine:
//   Routine Blink() { co_await WaitForSeconds(0.5f); light.setEnabled(false); }
// Every wait names its clock. `co_await OtherRoutine()` runs another routine to its end first.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineTask* task = nullptr;
        Handle continuation;
        Routine get_return_object() { return Routine{Handle::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(h_); }
    Handle handle() const { return h_; }

    // Awaiting a routine runs it as a nested step of the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

private:
    Handle h_;
};

// Identifies a started routine; stopping through a handle whose routine has ended does nothing.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

enum class WaitClock : uint8_t { none, game, real, frame, condition };

struct RoutineTask {
    uint64_t id = 0;
    Ref<Component> owner;
    Routine root;
    Routine::Handle leaf;
    WaitClock clock = WaitClock::none;
    double wakeAt = 0;
    int64_t notBeforeFrame = 0;
    std::function<bool()> condition;
    bool done = false;
    bool stopped = false;
    bool failed = false;
};

// Waits. Game-time waits stand still while the time scale is (nearly) zero; real-time waits
// do not. Every wait resumes on a later frame than the one it started in.
struct WaitForSeconds {
    explicit WaitForSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Checked once per frame in the routine pass.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Owns the running routines of one scene; resumes the due ones once per frame.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    RoutineHandle start(Component& owner, Routine routine);
    void stop(RoutineHandle handle);
    void stopAll(const Component& owner);
    bool running(RoutineHandle handle) const;
    void resumeDue();
    // Frees the frames of ended routines; safe only when no routine is running.
    void collect();
    void clear();
    size_t count() const { return tasks_.size(); }

private:
    void resume(RoutineTask& t);
    std::vector<std::unique_ptr<RoutineTask>> tasks_;
    std::unordered_map<uint64_t, RoutineTask*> byId_;
    uint64_t nextId_ = 1;
    bool resuming_ = false;
};

} // namespace iw

/*
 * Runs coroutines as timed tasks. An awaited wait writes its clock and wake condition into the
 * RoutineTask that the promise points to, and resumeDue later tests those fields and resumes the
 * task's leaf, the innermost suspended coroutine. Nested routines share one task and move the leaf
 * down on await and back up on completion. Stopping and finishing only set flags; collect frees
 * the frames later, outside a resume.
 */
#include "engine/core/Routine.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <exception>

namespace iw {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    // A finished nested routine hands control straight back to the one awaiting it. With failed
    // set the awaiting routines are not continued, so an exception in a nested routine ends the
    // whole task.
    if (p.continuation && p.task && !p.task->failed) {
        p.task->leaf = p.continuation;
        return p.continuation;
    }
    if (p.task) p.task->done = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    std::string owner = "?";
    if (task) {
        // Must be set before the coroutine reaches its final suspend, where FinalAwaiter reads it
        // to decide whether the awaiting routine goes on.
        task->failed = true;
        if (Component* c = task->owner.get()) owner = c->gameObject().path() + ":" + c->typeName();
    }
    try {
        throw;
    } catch (const std::exception& e) {
        log::error("routine of {} stopped by an exception: {}", owner, e.what());
    } catch (...) {
        log::error("routine of {} stopped by an unknown exception", owner);
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    promise_type& child = h_.promise();
    child.task = parent.promise().task;
    child.continuation = parent;
    // The scheduler resumes only the leaf, so it has to point at the child before the child's
    // first wait. Returning h_ starts the child at once, in the same frame.
    if (child.task) child.task->leaf = h_;
    return h_;
}

namespace {
RoutineTask* taskOf(Routine::Handle h) { return h.promise().task; }
} // namespace

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    if (RoutineTask* t = taskOf(h)) {
        t->clock = WaitClock::game;
        t->wakeAt = Time::time() + seconds;
        // With 0.5 seconds asked at time 10 in frame 600, wakeAt is 10.5 and the earliest frame
        // 601; a wait of 0 still gives up one frame.
        t->notBeforeFrame = Time::frameCount() + 1;
    }
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
    if (RoutineTask* t = taskOf(h)) {
        t->clock = WaitClock::real;
        t->wakeAt = Time::unscaledTime() + seconds;
        t->notBeforeFrame = Time::frameCount() + 1;
    }
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    if (RoutineTask* t = taskOf(h)) {
        t->clock = WaitClock::frame;
        t->notBeforeFrame = Time::frameCount() + 1;
    }
}

void WaitUntil::await_suspend(Routine::Handle h) {
    if (RoutineTask* t = taskOf(h)) {
        t->clock = WaitClock::condition;
        t->condition = std::move(condition);
        t->notBeforeFrame = Time::frameCount() + 1;
    }
}

RoutineScheduler::~RoutineScheduler() { clear(); }

RoutineHandle RoutineScheduler::start(Component& owner, Routine routine) {
    if (!routine.valid()) return {};
    auto task = std::make_unique<RoutineTask>();
    RoutineTask* t = task.get();
    t->id = nextId_++;
    t->owner = &owner;
    t->leaf = routine.handle();
    t->root = std::move(routine);
    t->leaf.promise().task = t;
    // The task is listed before its first resume, so the routine's opening code can already be
    // found by stopAll. That code runs up to its first wait before start returns, and the handle
    // may then name a routine that has already ended.
    tasks_.push_back(std::move(task));
    byId_[t->id] = t;
    resume(*t);
    return RoutineHandle{t->id};
}

void RoutineScheduler::resume(RoutineTask& t) {
    // Cleared before resuming because the next wait fills these fields in again from inside
    // resume().
    t.clock = WaitClock::none;
    t.condition = nullptr;
    // A routine may start another one, which nests this call. Only the outermost call clears the
    // flag, so collect cannot free a frame that is still on the call stack.
    bool outer = !resuming_;
    resuming_ = true;
    t.leaf.resume();
    if (outer) resuming_ = false;
}

void RoutineScheduler::stop(RoutineHandle handle) {
    auto it = byId_.find(handle.id);
    // Only marks the task: a routine that stops itself runs on to its next wait, and its frame is
    // freed by a later collect.
    if (it != byId_.end()) it->second->stopped = true;
}

void RoutineScheduler::stopAll(const Component& owner) {
    for (auto& t : tasks_)
        if (t->owner.get() == &owner) t->stopped = true;
}

bool RoutineScheduler::running(RoutineHandle handle) const {
    auto it = byId_.find(handle.id);
    return it != byId_.end() && !it->second->done && !it->second->stopped;
}

void RoutineScheduler::resumeDue() {
    const int64_t frame = Time::frameCount();
    const double gameNow = Time::time();
    const double realNow = Time::unscaledTime();
    // Routines started while this pass runs wait for the next frame.
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        // Fetched by index on each turn, since a resumed routine may start others and make tasks_
        // reallocate.
        RoutineTask* t = tasks_[i].get();
        if (t->done || t->stopped || frame < t->notBeforeFrame) continue;
        if (!t->owner) { t->stopped = true; continue; }
        bool due = false;
        switch (t->clock) {
        case WaitClock::game: due = gameNow >= t->wakeAt; break;
        case WaitClock::real: due = realNow >= t->wakeAt; break;
        case WaitClock::frame: due = true; break;
        case WaitClock::condition: due = !t->condition || t->condition(); break;
        case WaitClock::none: due = false; break;
        }
        if (due) resume(*t);
    }
    collect();
}

void RoutineScheduler::collect() {
    if (resuming_) return;
    auto dead = [](const std::unique_ptr<RoutineTask>& t) { return t->done || t->stopped; };
    if (std::none_of(tasks_.begin(), tasks_.end(), dead)) return;
    std::vector<std::unique_ptr<RoutineTask>> ended;
    auto keep = std::stable_partition(tasks_.begin(), tasks_.end(), [&](auto& t) { return !dead(t); });
    for (auto it = keep; it != tasks_.end(); ++it) {
        // The id goes first, so stop and running no longer find a task whose frame is about to be
        // destroyed.
        byId_.erase((*it)->id);
        ended.push_back(std::move(*it));
    }
    tasks_.erase(keep, tasks_.end());
    // Frames are destroyed after the lists are consistent: a frame's locals may start routines.
    ended.clear();
}

void RoutineScheduler::clear() {
    for (auto& t : tasks_) t->stopped = true;
    // Moved out before the frames are destroyed, so destructors of their locals that call back
    // into the scheduler meet empty lists.
    auto tasks = std::move(tasks_);
    tasks_.clear();
    byId_.clear();
    tasks.clear();
}

} // namespace iw

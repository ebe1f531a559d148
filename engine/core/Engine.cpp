/*
 * Owns the current scene and drives each frame: input, as many fixed steps as the accumulated game
 * time pays for, the update passes, rendering and the end of the frame. Scene requests made
 * meanwhile are only stored and are carried out after the frame's work, so no pass loses its scene
 * halfway. A new scene is built completely before the old one is torn down.
 */
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

#include <stdexcept>

namespace iw {
namespace {
Engine* g_engine = nullptr;
}

Engine::Engine() { g_engine = this; }

Engine::~Engine() {
    // Systems hear of the unload while the scene still exists. They are not owned here, so each
    // must still be alive now or have been removed.
    if (scene_) {
        for (EngineSystem* s : systems_) s->sceneWillUnload(*scene_);
        scene_.reset();
    }
    Scene::setCurrent(nullptr);
    if (g_engine == this) g_engine = nullptr;
}

Engine* Engine::instance() { return g_engine; }

Scene& Engine::scene() {
    if (!scene_) throw std::logic_error("no scene loaded");
    return *scene_;
}

// A later request in the same frame replaces an earlier one, and an empty name counts as no
// request.
void Engine::loadScene(const std::string& name) { pendingScene_ = name; }

std::shared_ptr<SceneLoad> Engine::loadSceneAsync(const std::string& name) {
    pendingAsync_ = std::make_shared<SceneLoad>();
    pendingAsync_->name = name;
    // The end of the requesting frame sees 1, lowers it to 0 and reports progress 0.9; the next
    // one sees 0 and loads.
    asyncFramesLeft_ = 1;
    return pendingAsync_;
}

Scene& Engine::loadSceneNow(const std::string& name) {
    auto next = std::make_unique<Scene>(name);
    // Activation is held back while the old scene is still in place. If the builder throws, the
    // unfinished scene is discarded and the old one is untouched.
    next->suspendActivation();
    if (builder_) builder_(*next, name);
    if (scene_) {
        for (EngineSystem* s : systems_) s->sceneWillUnload(*scene_);
        // Building may have changed the current scene, so the old one is put back for code that
        // runs during its destruction.
        Scene::setCurrent(scene_.get());
        scene_.reset();
    }
    scene_ = std::move(next);
    Scene::setCurrent(scene_.get());
    // Held back until the new scene is current, so that components waking up find it; systems are
    // told afterwards.
    scene_->resumeActivation();
    for (EngineSystem* s : systems_) s->sceneLoaded(*scene_);
    return *scene_;
}

void Engine::switchScene(const std::string& name) {
    try {
        loadSceneNow(name);
        log::info("scene '{}' loaded", name);
    } catch (const std::exception& e) {
        // The current scene stays: a broken file must not leave the player on nothing.
        log::error("cannot load scene '{}': {}", name, e.what());
        if (scene_) Scene::setCurrent(scene_.get());
        throw;
    }
}

void Engine::frame(double realDelta) {
    FrameStats& stats = FrameStats::global();
    stats.beginFrame();
    // Charges each system's time to its own cost group. The list is walked directly, so a system
    // must not be added or removed during these calls.
    auto each = [&stats](const std::vector<EngineSystem*>& systems, auto&& call) {
        for (EngineSystem* s : systems) {
            stats.push(s->frameCost());
            call(*s);
            stats.pop();
        }
    };
    Time::beginFrame(realDelta);
    each(systems_, [](EngineSystem& s) { s.pollInput(); });
    Input::beginFrame();

    if (scene_) {
        Scene& sc = *scene_;
        fixedAccumulator_ += Time::deltaTime();
        int steps = 0;
        // With 2.5 steps of time saved up, two run and half a step waits for the next frame. With
        // 8, five run and the remaining 3 are cut to one below.
        while (fixedAccumulator_ >= Time::kFixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
            Time::advanceFixed();
            // Covers both the scene pass and the systems' fixed step, and is cleared before the
            // per-frame passes.
            Time::setInFixedStep(true);
            stats.push(FrameCost::Logic);
            sc.fixedUpdatePass();
            stats.pop();
            each(systems_, [](EngineSystem& s) { s.fixedStep(); });
            Time::setInFixedStep(false);
            fixedAccumulator_ -= Time::kFixedDeltaTime;
            ++steps;
        }
        // Bounded catch-up: after a long stall, drop the backlog instead of spiralling.
        if (steps == kMaxFixedStepsPerFrame && fixedAccumulator_ > Time::kFixedDeltaTime)
            fixedAccumulator_ = Time::kFixedDeltaTime;

        stats.push(FrameCost::Logic);
        sc.updatePass();
        sc.routinePass();
        sc.lateUpdatePass();
        stats.pop();
        each(systems_, [](EngineSystem& s) { s.lateFrame(); });
        // A frame that ends in a scene switch is never seen: the next one shows the new scene.
        if (pendingScene_.empty()) each(systems_, [](EngineSystem& s) { s.render(); });
        stats.push(FrameCost::Logic);
        sc.endOfFrame();
        stats.pop();
    } else {
        each(systems_, [](EngineSystem& s) { s.lateFrame(); });
        each(systems_, [](EngineSystem& s) { s.render(); });
    }
    stats.endFrame();

    if (!pendingScene_.empty()) {
        // Taken out before switching, so a request made while the new scene starts is kept for the
        // next frame, and a failed load is not repeated.
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        switchScene(name);
    } else if (pendingAsync_ && asyncFramesLeft_-- <= 0) {
        auto load = std::move(pendingAsync_);
        pendingAsync_.reset();
        try {
            switchScene(load->name);
            load->isDone = true;
            load->progress = 1.0f;
        } catch (...) {
            // A failed load is also marked done, so code waiting on isDone must check this flag
            // too. The exception still leaves the frame.
            load->failed = true;
            load->isDone = true;
            throw;
        }
    } else if (pendingAsync_) {
        pendingAsync_->progress = 0.9f;
    }
}

} // namespace iw

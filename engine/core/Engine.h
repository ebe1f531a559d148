#pragma once
#include "engine/core/FrameStats.h"
#include "engine/core/Scene.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iw {

// A platform service that takes part in the frame (physics, audio, rendering, tweens, input).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void pollInput() {}
    virtual void fixedStep() {}   // after the fixedUpdate pass of every fixed step
    virtual void lateFrame() {}   // after lateUpdate (tweens)
    virtual void render() {}
    virtual void sceneWillUnload(Scene&) {}
    virtual void sceneLoaded(Scene&) {}
    // Where the frame statistics count its time.
    virtual FrameCost frameCost() const { return FrameCost::Logic; }
};

// Progress of a background scene load; done at the end of the frame after the request.
struct SceneLoad {
    std::string name;
    bool isDone = false;
    bool failed = false;
    float progress = 0.0f;
};

// Runs the frame in the documented order (see Scene.h) and switches scenes.
class Engine {
public:
    using SceneBuilder = std::function<void(Scene&, const std::string& name)>;
    static constexpr int kMaxFixedStepsPerFrame = 5;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* instance();

    void addSystem(EngineSystem* s) { systems_.push_back(s); }
    void removeSystem(EngineSystem* s) { std::erase(systems_, s); }
    void setSceneBuilder(SceneBuilder b) { builder_ = std::move(b); }

    // Replaces the current scene at the end of this frame.
    void loadScene(const std::string& name);
    // Same, one frame later, reporting through the returned record.
    std::shared_ptr<SceneLoad> loadSceneAsync(const std::string& name);
    // Builds a scene at once (start-up and tests). Throws what the builder throws.
    Scene& loadSceneNow(const std::string& name);

    Scene& scene();
    bool hasScene() const { return static_cast<bool>(scene_); }

    void frame(double realDelta);
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    // Game time not yet spent on fixed steps; a replay starts with its original's.
    double fixedAccumulator() const { return fixedAccumulator_; }
    void setFixedAccumulator(double seconds) { fixedAccumulator_ = seconds; }

private:
    void switchScene(const std::string& name);

    std::unique_ptr<Scene> scene_;
    std::vector<EngineSystem*> systems_;
    SceneBuilder builder_;
    std::string pendingScene_;
    std::shared_ptr<SceneLoad> pendingAsync_;
    int asyncFramesLeft_ = 0;
    double fixedAccumulator_ = 0;
    bool quit_ = false;
};

} // namespace iw

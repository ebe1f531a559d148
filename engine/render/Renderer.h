#pragma once
#include "engine/core/Color.h"
#include "engine/core/Engine.h"

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace iw {

class Window;
class Camera;
class MeshRenderer;

struct RenderStats {
    int drawCalls = 0;       // every draw call of the frame, shadow pass included
    int shadowDrawCalls = 0;
    int objectsDrawn = 0;    // mesh renderers drawn, summed over cameras
    int objectsCulled = 0;   // mesh renderers outside a camera's view, summed over cameras
    int particles = 0;
    int cameras = 0;
    int64_t triangles = 0;   // of mesh draws, shadow pass included
    int bloomDrawCalls = 0;  // glow passes of emissive surfaces
    int pointLights = 0;     // point lights applied, summed over cameras
    glm::ivec2 sceneSize{0}; // pixels the 3D was drawn at (the window's at render scale 1)
    bool ambientOcclusion = false;
};

// An RGBA picture, top row first.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    glm::u8vec4 at(int x, int y) const;
    bool empty() const { return rgba.empty(); }
};

// Draws the live cameras (Camera.h has the rule of which, in what order) into an off-screen
// frame, then shows it in the window. Each camera draws: its clear (sky gradient or colour),
// the opaque mesh renderers it can see, batched by mesh and look into instanced draws, the
// particles, the transparent renderers far to near, then its PostProcessProfile. After all
// cameras: the full-screen fade, then the overlays (the UI canvas), then the swap.
// The renderer must go before its window (it owns GL objects of the window's context).
// With a headless window it draws nothing and every system above runs the same.
class Renderer : public EngineSystem {
public:
    explicit Renderer(Window& window);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    static Renderer* instance();

    // Off: frames are skipped entirely (the window keeps its last picture).
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // Off: one draw call per object, for comparison.
    void setInstancing(bool on) { instancing_ = on; }

    void render() override;
    FrameCost frameCost() const override { return FrameCost::Render; }
    // Draws the frame without presenting it (screenshots, tests, benchmarks).
    void drawFrame();

    // A full-screen colour over the scene; alpha 0 hides it (loading and black fades).
    void setFade(const Color& c) { fade_ = c; }
    const Color& fade() const { return fade_; }
    // Drawn after the fade, in the order added, into the frame at its size in pixels; each is
    // called with that frame bound, depth test and culling off, alpha blending on.
    void addOverlay(const void* key, std::function<void(glm::ivec2)> draw);
    void removeOverlay(const void* key);

    // The last drawn frame; false (and logged) when none was drawn or the file cannot be written.
    bool screenshot(const std::string& path);
    Image readPixels();
    glm::ivec2 frameSize() const;
    const RenderStats& stats() const { return stats_; }
    // World to shadow-map clip space of the last frame (identity before shadows were drawn).
    glm::mat4 shadowMatrix() const;
    int shadowResolution() const;
    bool hasFrame() const { return frames_ > 0; }

    // The mesh renderers a camera sees (enabled, on active objects, inside its view), for tests
    // and tools; needs no GL.
    static std::vector<MeshRenderer*> visibleTo(Camera& camera, float aspect);

private:
    struct Impl;
    Window& window_;
    std::unique_ptr<Impl> impl_;
    bool enabled_ = true;
    bool instancing_ = true;
    Color fade_ = Color::clear();
    std::vector<std::pair<const void*, std::function<void(glm::ivec2)>>> overlays_;
    RenderStats stats_;
    int64_t frames_ = 0;
};

} // namespace iw

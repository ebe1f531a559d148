#pragma once
#include "engine/core/Component.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace iw {

enum class ClearFlags { Sky = 0, SolidColor = 1, DepthOnly = 2, Nothing = 3 };

// A view of the scene. Which cameras draw, and in which order:
//  - every Camera that is enabled on an active object draws, each frame; the game swaps views
//    by activating and deactivating camera objects, nothing else is needed;
//  - cameras with a target texture draw first (so the screen can show them the same frame),
//    then the screen cameras; within each group lower depth first, equal depths in the order
//    they were enabled;
//  - a camera clears only its own viewport rectangle, as its clear flags say: Sky and
//    SolidColor wipe what lower cameras drew there, DepthOnly keeps their picture and draws on
//    top (overlays, a picture-in-picture), Nothing keeps colour and depth;
//  - so a screen camera is skipped when a later one clears the whole screen (Sky or SolidColor
//    over the full viewport).
class Camera : public Component {
public:
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f; // half the view height in world units
    float depth = 0.0f;
    ClearFlags clearFlags = ClearFlags::Sky;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    // Sky gradient for ClearFlags::Sky: zenith, horizon, and below the horizon.
    Color skyTop{0.33f, 0.56f, 0.86f, 1.0f};
    Color skyHorizon{0.80f, 0.87f, 0.93f, 1.0f};
    Color skyGround{0.55f, 0.58f, 0.60f, 1.0f};
    glm::vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f}; // x, y (from the bottom left), width, height
    // Name of a render texture to draw into instead of the screen ("" for the screen).
    std::string targetTexture;
    int targetWidth = 256;
    int targetHeight = 256;
    // A map high above: meshes that have one draw only their map part (Mesh::mapIndexCount),
    // as the rest would be under a pixel.
    bool mapView = false;

    std::shared_ptr<RenderTexture> target();
    void setTarget(std::shared_ptr<RenderTexture> rt);

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;
    // Aspect of what the camera draws into, given the screen's size in pixels.
    float aspect(glm::ivec2 screen);
    // 0..1 across the viewport from the bottom left, z = distance in front of the camera.
    glm::vec3 worldToViewportPoint(const glm::vec3& world, float aspect) const;

    // The camera tagged "MainCamera" if one is live, else the screen camera of highest depth.
    static Camera* main();
    // Orders live cameras by the rule above.
    static std::vector<Camera*> drawOrder(const std::vector<Camera*>& live);
    static const std::vector<Camera*>& live();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    std::shared_ptr<RenderTexture> target_;
    std::string targetName_;
};

} // namespace iw

/*
 * Keeps a camera straight above a target, looking down, and shows its picture in a UI image. start
 * connects the render texture, then every lateUpdate places the camera again.
 */
#include "kits/minimap/MiniMap.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"

#include <cmath>

namespace iw::kits {

static const auto reg = registerComponent<MiniMap>("MiniMap", [](TypeBuilder<MiniMap>& t) {
    t.field("target", &MiniMap::target)
        .field("display", &MiniMap::display)
        .field("textureName", &MiniMap::textureName)
        .field("height", &MiniMap::height)
        .field("rotateWithTarget", &MiniMap::rotateWithTarget);
});

void MiniMap::start() {
    Camera* camera = getComponent<Camera>();
    if (!camera) return;
    // A texture already named on the camera wins. The name is set before target() is asked for
    // below.
    if (camera->targetTexture.empty()) camera->targetTexture = textureName;
    if (ui::Image* image = display.get())
        if (const auto& rt = camera->target()) image->sprite = rt->texture();
    follow();
}

void MiniMap::lateUpdate() { follow(); }

void MiniMap::follow() {
    GameObject* g = target.get();
    if (!g) return;
    const Transform& t = g->transform();
    float yaw = 0.0f;
    if (rotateWithTarget) {
        const glm::vec3 f = t.forward();
        // Heading about the vertical axis: facing +X gives 90. Otherwise yaw stays 0 and the map
        // does not turn.
        yaw = glm::degrees(std::atan2(f.x, f.z));
    }
    transform().setPosition(t.position() + glm::vec3(0.0f, height, 0.0f));
    transform().setEulerAngles({90.0f, yaw, 0.0f});
}

} // namespace iw::kits

#pragma once
#include "engine/core/Component.h"

#include <string>

namespace iw {
class Camera;
namespace ui {
class Image;
}
} // namespace iw

namespace iw::kits {

// A top-down map: the Camera on this object hangs above `target` looking straight down and
// draws into a render texture, which `display` (a HUD image) shows. North stays up unless
// rotateWithTarget turns the map with the target's heading. Changing `target` moves the map
// at once to the new body.
class MiniMap : public Component {
public:
    Ref<GameObject> target;
    Ref<ui::Image> display;
    std::string textureName = "minimap"; // used when the camera names no target texture
    float height = 150.0f;               // metres above the target
    bool rotateWithTarget = false;

    // The body the map follows from now on.
    void SetTarget(const Ref<GameObject>& body) { target = body; }

protected:
    void start() override;
    void lateUpdate() override;

private:
    void follow();
};

} // namespace iw::kits

#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace iw::kits {

// A chase camera for the bike: stays behind and above its target, turns with it after a
// short lag, and looks at a point `lookAhead` metres in front of it (along the camera's own
// smoothed heading, so the view does not twitch with the handlebars): the rider sits low in
// the frame and the road ahead fills it.
class BikeFollowCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 7.0f;       // metres behind the target
    float height = 2.6f;         // metres above it
    float lookHeight = 1.0f;     // the point looked at, above the target's origin
    float lookAhead = 0.0f;      // and this far ahead of it
    float positionDamping = 6.0f; // higher follows tighter (1/s)
    float rotationDamping = 4.0f;
    // Walls between the rider and the camera pull it in, this far short of them; 0 turns it off.
    float collisionMargin = 0.3f;
    int collisionLayers = ~(1 << 2); // all but "Ignore Raycast"

    void lateUpdate() override;
    // Jumps to the resting pose behind the target (after a teleport or a new target).
    void snap();

private:
    glm::vec3 clear(const Transform& t, const glm::vec3& wanted) const;

    bool placed_ = false;
    float yaw_ = 0.0f;
};

} // namespace iw::kits

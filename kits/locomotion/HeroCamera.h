#pragma once
#include "engine/core/Component.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace iw {
class Collider;
class PhysicsWorld;
} // namespace iw

namespace iw::kits {

// The orbit camera of the robot on foot. It circles a pivot above its target at `distance`,
// yaw `angleX` turned by the look axis ("Horizontal_Touch": the touch pad, a mouse drag, the
// right stick) and pitch `angleY` by "Vertical_Touch", kept within [minAngleY, maxAngleY]
// (positive looks down from above). New limits are eased into, so the view swings back
// rather than jumps when a flight ends. Buildings between the pivot and the camera pull it
// in (five rays: the centre and a square of `collisionRadius` around it); once clear it
// backs out at `returnSpeed`. It may sit below its target: colliders of the target's own
// hierarchy never block it, and it sets its world pose each frame whatever its parent.
// The rays are cast only when something overlaps the capsule round them, and a camera standing
// still before the same unmoved things keeps its answer.
class HeroCamera : public Component {
public:
    Ref<GameObject> target;  // the nearest ancestor with a HeroCtrl when not set
    float distance = 9.0f;
    float minDistance = 1.0f;
    float pivotHeight = 3.8f; // the looked-at point, above the target's origin
    float angleX = 0.0f;
    float angleY = 5.0f;
    int32_t minAngleY = 5;
    int32_t maxAngleY = 5;
    float limitSpeed = 120.0f; // degrees per second toward new limits
    std::string horizontalAxis = "Horizontal_Touch";
    std::string verticalAxis = "Vertical_Touch";
    float xSpeed = 160.0f;   // degrees per second at full axis
    float ySpeed = 100.0f;
    float collisionRadius = 0.3f;
    int collisionLayers = ~(1 << 2); // all but "Ignore Raycast"
    float returnSpeed = 8.0f;
    // Over the shoulder: the camera stands this far to the right of the orbit (metres) and
    // turns in so its centre line crosses the target's line of sight `convergeDistance`
    // ahead of the pivot: the hero stays clear of the crosshair, and what the crosshair
    // covers there is what the hero faces. 0 keeps the centred orbit.
    float shoulderOffset = 0.0f;
    float convergeDistance = 30.0f;

    void SetPitchLimits(int minY, int maxY);
    // Jumps behind the target's facing at full distance (after a teleport or a new target).
    void snap();
    void Snap() { snap(); }

    glm::vec3 pivot() const;
    // The orbit's own turn (yaw and pitch), without the shoulder's turn-in or a wall's pull:
    // what "ahead" means to the stick, the same with the offset on or off.
    glm::quat orbitRotation() const;
    float currentDistance() const { return current_; }
    GameObject* targetObject() const;

protected:
    void awake() override;
    void lateUpdate() override;

private:
    float clearDistance(const glm::vec3& from, const glm::vec3& dir, float wanted);
    float castClearance(const glm::vec3& from, const glm::vec3& dir, float wanted, const GameObject* self) const;
    void place(float dt);

    float current_ = 0.0f;
    bool placed_ = false;

    // What the last clearance was asked for, the colliders near its rays (by address, with
    // their transform's change count and bounds), the physics step from which they have been
    // so, and the answer with the step it was found at.
    struct NearCollider {
        Ref<Collider> collider;
        uint32_t changes;
        glm::vec3 min, max;
    };
    struct ClearanceQuery {
        const PhysicsWorld* world = nullptr;
        Ref<GameObject> self;
        glm::vec3 from{0.0f}, dir{0.0f};
        float wanted = -1.0f, radius = -1.0f;
        int layers = 0;
        bool operator==(const ClearanceQuery&) const = default;
    };
    ClearanceQuery lastQuery_;
    std::vector<NearCollider> near_;
    bool nearKnown_ = false;
    int64_t nearSinceStep_ = 0;
    float answer_ = 0.0f;
    int64_t answerStep_ = -1;
};

} // namespace iw::kits

#pragma once
#include "engine/physics/Collider.h"

#include <cstdint>

namespace iw {

// An upright kinematic capsule that moves by sweeping: it slides along walls, steps up ledges
// up to stepOffset, follows the ground down slopes and stairs, and stands on ground no steeper
// than slopeLimit. It is itself a collider (triggers see it; it blocks dynamic bodies) but is
// moved only by move(), never by forces. The capsule ignores the object's rotation.
class CharacterMotor : public Collider {
public:
    enum Flags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };

    float radius = 0.5f;
    float height = 2.0f;
    float stepOffset = 0.3f;
    float slopeLimit = 45.0f; // degrees
    float skinWidth = 0.02f;  // gap kept between the capsule and what it touches
    float minMoveDistance = 0.0005f;
    int layerMask = ~0;       // what blocks the capsule

    // Moves by `delta` (world units, gravity included by the caller). Returns the Flags touched.
    uint8_t move(const glm::vec3& delta);
    // Moves horizontally at `speed` (units/s) with gravity of its own, over this frame's deltaTime.
    uint8_t simpleMove(const glm::vec3& speed);
    // Puts the capsule somewhere without sweeping.
    void teleport(const glm::vec3& position);

    bool isGrounded() const { return grounded_; }
    const glm::vec3& groundNormal() const { return groundNormal_; }
    Collider* groundCollider() const { return ground_.get(); }
    uint8_t collisionFlags() const { return flags_; }
    // Velocity of the last move.
    const glm::vec3& velocity() const { return velocity_; }

protected:
    ShapeKey shapeKey() const override { return {radius, height, 0, 0, 0, 0}; }
    std::unique_ptr<btCollisionShape> makeShape(const glm::vec3& scale) const override;
    bool standaloneOnly() const override { return true; }
    bool selfMoving() const override { return true; }
    // Its sizes are plain fields; there are only a few characters to compare each step.
    bool reportsChanges() const override { return false; }

private:
    struct Sweep;
    struct Attempt;
    Sweep sweep(const glm::vec3& from, const glm::vec3& motion) const;
    Attempt attempt(glm::vec3 c, const glm::vec3& delta, float lift) const;
    glm::vec3 capsuleCenter() const;
    glm::vec3 surfaceBelow(const glm::vec3& c, const Sweep& s, float footY) const;
    void settle(glm::vec3& c);
    void place(const glm::vec3& c);

    bool grounded_ = false;
    glm::vec3 groundNormal_{0.0f, 1.0f, 0.0f};
    Ref<Collider> ground_;
    uint8_t flags_ = None;
    glm::vec3 velocity_{0.0f};
    float fallSpeed_ = 0.0f;
};

} // namespace iw

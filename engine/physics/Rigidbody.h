#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

namespace iw {

class PhysicsWorld;
struct PhysicsBody;

enum class ForceMode {
    Force,          // mass × distance / s², applied over the next step
    Acceleration,   // distance / s², ignores mass
    Impulse,        // mass × distance / s, at once
    VelocityChange, // distance / s, at once, ignores mass
};

// Makes its object and its children's colliders one moving body. Dynamic bodies write their
// pose back to the transform after every fixed step; kinematic ones follow their transform and
// push dynamic bodies out of the way. Fields may be changed at run time, directly or through
// the setters (the setters also wake the body). The centre of mass is the object's origin.
class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1.0f;
    float drag = 0.0f;         // linear, per second: 1 roughly halves the speed in a second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool continuousCollision = false; // for small fast bodies such as rockets
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

    void setKinematic(bool on) { isKinematic = on; }
    void setMass(float m) { mass = m; }
    void setUseGravity(bool on) { useGravity = on; }
    void freezeRotation(bool on) { freezeRotationX = freezeRotationY = freezeRotationZ = on; }

    // World-space velocity in units per second; angular velocity in radians per second.
    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(const glm::vec3& w);
    glm::vec3 pointVelocity(const glm::vec3& worldPoint) const;

    void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    // Kinematic bodies are carried there during the next step (pushing what is in the way);
    // dynamic ones are placed there at once.
    void movePosition(const glm::vec3& p);
    void moveRotation(const glm::quat& r);

    bool isSleeping() const;
    void wakeUp();
    void sleep();
    bool inWorld() const { return world_ != nullptr; }

    // Scene operations.
    void SetKinematic(bool on) { setKinematic(on); }
    void AddForce(glm::vec3 f) { addForce(f); }
    void AddImpulse(glm::vec3 f) { addForce(f, ForceMode::Impulse); }
    void AddTorque(glm::vec3 t) { addTorque(t); }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    struct Applied {
        float mass = -1, drag = -1, angularDrag = -1;
        bool useGravity = true, isKinematic = false, continuous = false;
        unsigned freeze = 0;
        glm::vec3 gravity{0.0f};
        bool operator==(const Applied&) const = default;
    };
    // Inline: the world compares it with what it applied for every body at every step.
    Applied wanted(const glm::vec3& gravity) const {
        return {mass, drag, angularDrag, useGravity, isKinematic, continuousCollision, freezeBits(), gravity};
    }
    unsigned freezeBits() const {
        return (freezePositionX ? 1u : 0u) | (freezePositionY ? 2u : 0u) | (freezePositionZ ? 4u : 0u) | (freezeRotationX ? 8u : 0u) |
               (freezeRotationY ? 16u : 0u) | (freezeRotationZ ? 32u : 0u);
    }

    PhysicsWorld* world_ = nullptr;
    size_t registryIndex_ = 0;
    bool dirty_ = false;
    std::unique_ptr<PhysicsBody> body_;
    Applied applied_;
    bool builtKinematic_ = false;
    glm::vec3 velocity_{0.0f}, angularVelocity_{0.0f};
    glm::vec3 stepStartVelocity_{0.0f}; // what an impact reports
    glm::vec3 force_{0.0f}, torque_{0.0f};
};

} // namespace iw

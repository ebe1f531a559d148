#pragma once
#include <glm/glm.hpp>
#include <vector>

namespace iw {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f}; // from the other collider towards the receiver
    float separation = 0.0f; // negative while penetrating
};

// What a receiver of onCollisionEnter/Stay/Exit learns about the other side. Valid for the
// length of the call; keep a Ref to the collider or object to hold on to it.
struct Collision {
    Collider* collider = nullptr;   // the other collider
    GameObject* gameObject = nullptr; // its object
    Rigidbody* rigidbody = nullptr; // its body, null for a static collider
    Collider* thisCollider = nullptr;
    glm::vec3 relativeVelocity{0.0f}; // the receiver's velocity minus the other's
    glm::vec3 impulse{0.0f};          // total impulse applied on the receiver in this step
    std::vector<ContactPoint> contacts; // empty on exit

    Transform& transform() const;
};

} // namespace iw

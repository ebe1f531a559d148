#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <string>

namespace iw::kits {

// A bullet or rocket of the flight kit. It flies straight along its object's forward axis (a
// rocket with `homing` turns toward `target` at that many degrees per second), sweeps a line
// each frame so that nothing fast is missed, and on its first hit hands `damage` to the damage
// intake of what it hit, naming `owner` as the killer. With a `blastRadius` every other intake
// within it takes the damage too, less with distance. Its own `owner`'s colliders and triggers
// are passed through. It removes itself on the hit or after `lifetime` seconds.
class Projectile : public Component {
public:
    float speed = 200.0f;
    float damage = 10.0f;
    float lifetime = 3.0f;
    float blastRadius = 0.0f;
    float homing = 0.0f;
    Ref<GameObject> target;
    Ref<GameObject> owner;
    glm::vec3 inheritedVelocity{0.0f}; // the shooter's own velocity when it was fired
    std::string impactEffect;          // prefab spawned where it hits

    bool hasHit() const { return hit_; }

protected:
    void start() override;
    void update() override;

private:
    void explode(const glm::vec3& point, GameObject* struck);
    bool ownedBy(GameObject& o) const;

    float age_ = 0.0f;
    bool hit_ = false;
};

} // namespace iw::kits

#pragma once
#include "engine/core/Event.h"
#include "kits/flight/DamageIntake.h"

#include <memory>
#include <string>
#include <vector>

namespace iw {
class AudioClip;
}

namespace iw::game {

// Hit points of what the flight kit's projectiles and crashes damage: the player's jet, enemy
// planes, the weapons trucks. A hit plays one of the hit sounds; the jet's hits shorten its
// health bar (through JetHit, which the gameplay manager hears). At 0 the failure reason is set, the object's death hook runs once, level 6 swaps
// the truck for its wreck, and the object is removed, leaving its death effect behind.
class DamageManager : public kits::DamageIntake {
public:
    // The player's jet took a hit.
    static inline Event<> JetHit;

    std::vector<std::shared_ptr<AudioClip>> HitSound;
    Ref<GameObject> deadreplacement;
    Ref<GameObject> deadTruck;
    std::string Effect; // prefab spawned where the object dies
    float HP = 100.0f;
    float HPmax = 0.0f;

    void ApplyDamage(float damage, GameObject* killer) override;
    // Scene bindings and scripts: damage with no attacker.
    void ApplyDamageAmount(float damage) { ApplyDamage(damage, nullptr); }
    bool dead() const { return dead_; }

protected:
    void start() override;

private:
    void playHitSound();
    void destroySelf();
    bool dead_ = false;
};

} // namespace iw::game

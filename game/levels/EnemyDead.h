#pragma once
#include "engine/core/Event.h"
#include "kits/flight/OnDeathHook.h"

namespace iw::game {

// An enemy plane shot down: it counts towards the enemy tally only when the player's jet (an
// object carrying a PlayerController, or holding one below it) dealt the final hit.
class EnemyDead : public kits::OnDeathHook {
public:
    // A plane the jet shot down; the gameplay manager counts it.
    static inline Event<> PlaneDowned;

    void OnDead(GameObject* killer) override;
};

} // namespace iw::game

/*
 * Raises PlaneDowned for deaths whose killer has a PlayerController in its hierarchy.
 */
#include "game/levels/EnemyDead.h"
#include "game/levels/PlayerController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<EnemyDead>("EnemyDead");

void EnemyDead::OnDead(GameObject* killer) {
    // Damage without an attacker passes a null killer and is not counted.
    if (!killer || !killer->getComponentInChildren<PlayerController>(true)) return;
    log::info("Yes");
    PlaneDowned.raise();
}

} // namespace iw::game

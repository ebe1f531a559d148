/*
 * Registers the component and its FixedFloor field, so scene data can set it by name.
 */
#include "game/levels/BattleCenter.h"

#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<BattleCenter>("BattleCenter", [](TypeBuilder<BattleCenter>& t) {
    t.field("FixedFloor", &BattleCenter::FixedFloor);
});

} // namespace iw::game

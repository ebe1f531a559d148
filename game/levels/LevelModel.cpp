/*
 * Registers the level record, which holds data and no behaviour: LevelHandler copies its flags,
 * text and start position when enabled, and reads pickingPosition and criminalCount later, when it
 * announces them.
 */
#include "game/levels/LevelModel.h"

#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<LevelModel>("LevelModel", [](TypeBuilder<LevelModel>& t) {
    t.field("isShootingLevel", &LevelModel::isShootingLevel)
        .field("isRescueLevel", &LevelModel::isRescueLevel)
        .field("isPigeonLevel", &LevelModel::isPigeonLevel)
        .field("objectiveText", &LevelModel::objectiveText)
        .field("startPosition", &LevelModel::startPosition)
        .field("pickingPosition", &LevelModel::pickingPosition)
        .field("criminalCount", &LevelModel::criminalCount)
        .field("isDualLevel", &LevelModel::isDualLevel);
});

} // namespace iw::game

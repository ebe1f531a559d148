#include "game/levels/LevelHandler.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<LevelHandler>("LevelHandler", [](TypeBuilder<LevelHandler>& t) {
    t.field("levelModel", &LevelHandler::levelModel)
        .field("currentLevel", &LevelHandler::currentLevel)
        .field("isShootingLevel", &LevelHandler::isShootingLevel)
        .field("isRescueLevel", &LevelHandler::isRescueLevel)
        .field("isDualLevel", &LevelHandler::isDualLevel)
        .field("objectiveText", &LevelHandler::objectiveText)
        .field("startPosition", &LevelHandler::startPosition)
        .field("pickUpPosition", &LevelHandler::pickUpPosition)
        .field("criminalsToKill", &LevelHandler::criminalsToKill);
    t.op("SetObjectiveText", &LevelHandler::SetObjectiveText)
        .op("SetPickingPosition", &LevelHandler::SetPickingPosition)
        .op("SpawnAtStartPosition", &LevelHandler::SpawnAtStartPosition);
});

float LevelHandler::objectiveDelay(int level) { return LevelRules::of(level).objectiveDelay; }

// A level number without a record is a scene fault; it leaves the steps that need the record
// undone instead of reading past the children.
LevelModel* LevelHandler::recordAt(int level) const {
    const Transform& self = transform();
    if (level < 0 || static_cast<size_t>(level) >= self.childCount()) return nullptr;
    return self.getChild(static_cast<size_t>(level)).gameObject().getComponent<LevelModel>();
}

void LevelHandler::onEnable() {
    currentLevel = GameConstants::currentLevel;
    levelModel = recordAt(currentLevel);
    if (LevelModel* record = levelModel.get()) {
        startPosition = record->startPosition;
        isShootingLevel = record->isShootingLevel;
        isRescueLevel = record->isRescueLevel;
        isDualLevel = record->isDualLevel;
        objectiveText = record->objectiveText;
    } else {
        log::warn("{}: no level record for level {}", gameObject().path(), currentLevel);
    }
    startCoroutine(AddDelay());
    invoke("SetObjectiveText", objectiveDelay(currentLevel));
    startCoroutine(StartGamePlay());
}

Routine LevelHandler::StartGamePlay() {
    co_await WaitForSeconds(0);
    startCoroutine(SetGame());
}

Routine LevelHandler::SetGame() {
    co_await WaitForSeconds(0);
    if (isShootingLevel || isDualLevel) ShowWeaponary.raise();
    levelModel = recordAt(currentLevel);
    if (LevelModel* record = levelModel.get()) record->gameObject().setActive(true);
    startCoroutine(spawn());
}

Routine LevelHandler::spawn() {
    co_await WaitForSeconds(0);
    SpawnAtStartPosition();
}

Routine LevelHandler::AddDelay() {
    co_await WaitForSeconds(1);
    if (SetLevelType.hasSubscribers()) {
        // Each flag on its own: a record with several flags announces each of them, in order.
        if (isShootingLevel) SetLevelType.raise(kShootingLevel);
        if (isRescueLevel) SetLevelType.raise(kRescueLevel);
        if (isDualLevel) SetLevelType.raise(kDualLevel);
    }
    if (!isSpecialLevel(GameConstants::currentLevel)) SetPickingPosition();
    else announceSpecialLevel();
}

// Special levels have no announcement of their own; a record that gives a pick-up point or a
// fixed number of enemies is announced all the same, or its rescue and its tally could not
// work (waves of a battle announce themselves and leave criminalCount at 0).
void LevelHandler::announceSpecialLevel() {
    LevelModel* record = levelModel.get();
    if (!record) return;
    if (isRescueLevel && record->pickingPosition) {
        pickUpPosition = record->pickingPosition;
        SetPickUpPosition.raise(pickUpPosition);
    }
    if ((isShootingLevel || isDualLevel) && record->criminalCount > 0) {
        criminalsToKill = record->criminalCount;
        SetEnemiesToKill.raise(criminalsToKill);
    }
}

void LevelHandler::SetPickingPosition() {
    LevelModel* record = levelModel.get();
    if (!record) return;
    if (isRescueLevel) {
        pickUpPosition = record->pickingPosition;
        SetPickUpPosition.raise(pickUpPosition);
        return;
    }
    if (isShootingLevel || isDualLevel) {
        criminalsToKill = record->criminalCount;
        if (isDualLevel) {
            pickUpPosition = record->pickingPosition;
            SetPickUpPosition.raise(pickUpPosition);
        }
        SetEnemiesToKill.raise(criminalsToKill);
    }
}

void LevelHandler::SpawnAtStartPosition() { SetStartPosition.raise(startPosition); }

void LevelHandler::SetObjectiveText() { SetLevelObjectiveText.raise(objectiveText); }

} // namespace iw::game

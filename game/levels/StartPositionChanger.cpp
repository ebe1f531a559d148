#include "game/levels/StartPositionChanger.h"
#include "game/core/GameConstants.h"

#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<StartPositionChanger>("StartPositionChanger", [](TypeBuilder<StartPositionChanger>& t) {
    t.field("levels", &StartPositionChanger::levels);
});

// A level without a record or without a point leaves the object where the scene put it.
void StartPositionChanger::start() {
    GameObject* all = levels.get();
    const int level = GameConstants::currentLevel;
    if (!all || level < 0 || static_cast<size_t>(level) >= all->transform().childCount()) return;
    const Transform& record = all->transform().getChild(static_cast<size_t>(level));
    if (record.childCount() == 0) return;
    const Transform& point = record.getChild(0);
    transform().setPositionAndRotation(point.position(), point.rotation());
}

} // namespace iw::game

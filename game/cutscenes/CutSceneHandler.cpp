#include "game/cutscenes/CutSceneHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

namespace {
// An empty slot is a content error; it skips its step instead of ending the game.
void turn(const Ref<GameObject>& o, bool on) {
    if (o) o->setActive(on);
}
} // namespace

static const auto reg = registerComponent<CutSceneHandler>("CutSceneHandler", [](TypeBuilder<CutSceneHandler>& t) {
    t.field("jet", &CutSceneHandler::jet)
        .field("robotransform", &CutSceneHandler::robotransform);
});

void CutSceneHandler::start() { startCoroutine(cutScene()); }

Routine CutSceneHandler::cutScene() {
    co_await WaitForSeconds(5.0);
    turn(robotransform, true);
    turn(jet, false);
}

} // namespace iw::game

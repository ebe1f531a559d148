#include "game/cutscenes/CutScene2.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

namespace {
// An empty slot is a content error; it skips its step instead of ending the game.
void turn(const Ref<GameObject>& o, bool on) {
    if (o) o->setActive(on);
}
} // namespace

static const auto reg = registerComponent<CutScene2>("CutScene2", [](TypeBuilder<CutScene2>& t) {
    t.field("enemyspawner", &CutScene2::enemyspawner)
        .field("cam", &CutScene2::cam)
        .field("bike", &CutScene2::bike)
        .field("delay", &CutScene2::delay);
});

void CutScene2::start() { startCoroutine(particlesActive()); }

Routine CutScene2::particlesActive() {
    co_await WaitForSeconds(6.0);
    turn(enemyspawner, true);
    turn(cam, true);
    turn(bike, false);
    co_await WaitForSeconds(delay);
    gameObject().setActive(false);
}

} // namespace iw::game

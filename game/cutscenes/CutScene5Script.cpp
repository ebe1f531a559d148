#include "game/cutscenes/CutScene5Script.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

namespace {
// An empty slot is a content error; it skips its step instead of ending the game.
void turn(const Ref<GameObject>& o, bool on) {
    if (o) o->setActive(on);
}
} // namespace

static const auto reg = registerComponent<CutScene5Script>("CutScene5Script", [](TypeBuilder<CutScene5Script>& t) {
    t.field("car_dummy", &CutScene5Script::car_dummy)
        .field("car_animated", &CutScene5Script::car_animated)
        .field("car_flying", &CutScene5Script::car_flying);
});

void CutScene5Script::start() { startCoroutine(CutsceneActive()); }

Routine CutScene5Script::CutsceneActive() {
    co_await WaitForSeconds(3.0);
    turn(car_animated, true);
    turn(car_dummy, false);
    co_await WaitForSeconds(1.5);
    turn(car_flying, true);
    turn(car_animated, false);
    co_await WaitForSeconds(3.0);
    gameObject().setActive(false);
}

} // namespace iw::game

#include "game/cutscenes/cutscene6Script.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

namespace {
// An empty slot is a content error; it skips its step instead of ending the game.
void turn(const Ref<GameObject>& o, bool on) {
    if (o) o->setActive(on);
}
} // namespace

static const auto reg = registerComponent<cutscene6Script>("cutscene6Script", [](TypeBuilder<cutscene6Script>& t) {
    t.field("car_dummy", &cutscene6Script::car_dummy)
        .field("robo_animated", &cutscene6Script::robo_animated);
});

void cutscene6Script::start() { startCoroutine(CutsceneActive()); }

Routine cutscene6Script::CutsceneActive() {
    co_await WaitForSeconds(4.0);
    turn(robo_animated, true);
    turn(car_dummy, false);
    co_await WaitForSeconds(3.0);
    gameObject().setActive(false);
}

} // namespace iw::game

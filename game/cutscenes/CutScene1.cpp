/*
 * start launches one coroutine that waits `delay` seconds, a value exposed as a registered field,
 * then deactivates the object the component sits on.
 */
#include "game/cutscenes/CutScene1.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<CutScene1>("CutScene1", [](TypeBuilder<CutScene1>& t) {
    t.field("delay", &CutScene1::delay);
});

void CutScene1::start() { startCoroutine(particlesActive()); }

Routine CutScene1::particlesActive() {
    co_await WaitForSeconds(delay);
    gameObject().setActive(false);
}

} // namespace iw::game

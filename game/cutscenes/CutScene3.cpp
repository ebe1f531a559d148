/*
 * A coroutine begun in start waits for the registered `delay`, in seconds, and then deactivates
 * the object that carries this component.
 */
#include "game/cutscenes/CutScene3.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<CutScene3>("CutScene3", [](TypeBuilder<CutScene3>& t) {
    t.field("delay", &CutScene3::delay);
});

void CutScene3::start() { startCoroutine(particlesActive()); }

Routine CutScene3::particlesActive() {
    co_await WaitForSeconds(delay);
    gameObject().setActive(false);
}

} // namespace iw::game

/*
 * Plays a timed menu shot by switching scene objects. awake turns env on before start launches the
 * shot coroutine, whose steps fall at 0 s (flyingcar), 0.3 s (flyingcarcam), 1.3 s (fadein off)
 * and 4.3 s (the car's z angle). An empty slot skips its step.
 */
#include "game/core/MainMenuLive.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<MainMenuLive>("MainMenuLive", [](TypeBuilder<MainMenuLive>& t) {
    t.field("flyingcarcam", &MainMenuLive::flyingcarcam)
        .field("flyingcar", &MainMenuLive::flyingcar)
        .field("fadein", &MainMenuLive::fadein)
        .field("env", &MainMenuLive::env);
});

namespace {
void activate(Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
} // namespace

void MainMenuLive::awake() { activate(env, true); }

void MainMenuLive::start() { startCoroutine(shot()); }

// The level that follows the menu needs the city even though the backdrop goes away.
void MainMenuLive::onDisable() { activate(env, true); }

Routine MainMenuLive::shot() {
    activate(flyingcar, true);
    co_await WaitForSeconds(0.3f);
    activate(flyingcarcam, true);
    co_await WaitForSeconds(1.0f);
    activate(fadein, false);
    co_await WaitForSeconds(3.0f);
    // Only z is reset: the x and y angles are read back first, so the car keeps them.
    if (GameObject* car = flyingcar.get()) {
        glm::vec3 e = car->transform().localEulerAngles();
        car->transform().setLocalEulerAngles({e.x, e.y, 0.0f});
    }
}

} // namespace iw::game

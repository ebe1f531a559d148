#include "game/gameplay/LauncherMechanics_Handler.h"
#include "game/ui/SoundManager.h"

#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<LauncherMechanics_Handler>("LauncherMechanics_Handler",
                                                                     [](TypeBuilder<LauncherMechanics_Handler>& t) {
    t.field("rocketSpawn_Point", &LauncherMechanics_Handler::rocketSpawn_Point)
        .field("rocket", &LauncherMechanics_Handler::rocket)
        .op("rocketLauncher_Clicked", &LauncherMechanics_Handler::rocketLauncher_Clicked);
});

void LauncherMechanics_Handler::rocketLauncher_Clicked() {
    SetRocketButton.raise(false);
    startCoroutine(rearm());
    startCoroutine(launch());
}

Routine LauncherMechanics_Handler::rearm() {
    co_await WaitForSeconds(kRearmSeconds);
    SetRocketButton.raise(true);
}

Routine LauncherMechanics_Handler::launch() {
    if (SoundManager* s = SoundManager::instance()) s->SetRocketFiredSound(true);
    co_await NextFrame();
    GameObject* missile = rocket.get();
    GameObject* at = rocketSpawn_Point.get();
    if (!missile || !at) co_return;
    GameObject* made = gameObject().scene().instantiate(*missile, at->transform().position(), at->transform().rotation());
    made->setActive(true);
}

} // namespace iw::game

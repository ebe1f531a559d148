#include "game/gameplay/LauncherMechanics_Handler.h"
#include "game/ui/SoundManager.h"

#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<LauncherMechanics_Handler>("LauncherMechanics_Handler",
                                                                     [](TypeBuilder<LauncherMechanics_Handler>& t) {
    t.field("rocketSpawn_Point", &LauncherMechanics_Handler::rocketSpawn_Point)
        .field("rocket", &LauncherMechanics_Handler::rocket)
        .op("rocketLauncher_Clicked", &LauncherMechanics_Handler::rocketLauncher_Clicked)
        .op("Rearm", &LauncherMechanics_Handler::Rearm);
});

void LauncherMechanics_Handler::rocketLauncher_Clicked() {
    SetRocketButton.raise(false);
    // A delayed call, not a routine: it still comes when the robot is put away meanwhile
    // (turned into a vehicle), so the button is not left locked for the attempt.
    invoke("Rearm", static_cast<float>(kRearmSeconds));
    startCoroutine(launch());
}

void LauncherMechanics_Handler::Rearm() { SetRocketButton.raise(true); }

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

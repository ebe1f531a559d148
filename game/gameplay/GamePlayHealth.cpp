#include "game/gameplay/GamePlayHealth.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/gameplay/HeroControllerExtension.h"
#include "game/levels/DamageManager.h"
#include "game/levels/PlayerController.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"

namespace iw::game {

// The flying bike's intake when it has one, else the jet of a jet level, which flies alone.
void GamePlayHealth::JethealthBar() {
    DamageManager* intake = nullptr;
    if (GameObject* j = m_.jet.get()) intake = j->getComponent<DamageManager>();
    if (!intake)
        if (PlayerController* p = m_.gameObject().scene().findObjectOfType<PlayerController>()) intake = p->getComponent<DamageManager>();
    if (!intake || intake->HP <= 0.0f) return;
    if (ui::Image* bar = m_.healthBarFiller.get()) bar->setFillAmount(bar->fillAmount() - 0.2f);
}

// The robot's health takes the hits on the robot: a shot at a vehicle (a gang rider's at the
// bike) must not wear down the robot put away behind it, nor kill it out of sight.
void GamePlayHealth::ConsumePlayerHealth(float damage) {
    if (!m_.robotOnScreen() && m_.vehicleOnScreen()) return;
    if (HeroControllerExtension* x = m_.playerControllerExtension.get()) x->ApplyDamage(damage);
}

void GamePlayHealth::NormalizedHealthLeft(float healthLeft) {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->UpdateHealthBar(healthLeft);
}

// Further low-health reports do not restart the beep until the warning has been cancelled.
void GamePlayHealth::ShowWarning() {
    if (GameConstants::isShowingWarning) return;
    GameConstants::isShowingWarning = true;
    if (SoundManager* s = SoundManager::instance()) s->PlayWarningBeepSound(true);
    // A beep-stop still pending from an earlier warning would cut this one short.
    m_.stopCoroutine(warningBeepCo);
    warningBeepCo = m_.startCoroutine(warningBeep());
}

Routine GamePlayHealth::warningBeep() {
    co_await WaitForSeconds(10);
    if (SoundManager* s = SoundManager::instance()) s->PlayWarningBeepSound(false);
}

void GamePlayHealth::CancelWarning() {
    GameConstants::isShowingWarning = false;
    if (SoundManager* s = SoundManager::instance()) s->PlayWarningBeepSound(false);
    m_.SetTexture();
}

void GamePlayHealth::OnRobotDied() {
    GameObject* player = m_.myPlayer.get();
    GameObject* wreck = m_.robotDeathScene.get();
    if (player && wreck) {
        wreck->transform().setPosition(player->transform().position());
        wreck->transform().setRotation(player->transform().rotation());
    }
    setActive(m_.myPlayer, false);
    setActive(m_.robotDeathScene, true);
    m_.startCoroutine(robotDeath());
}

// Sparks over the wreck, then the robot powering down, then the fail dialog.
Routine GamePlayHealth::robotDeath() {
    if (SoundManager* s = SoundManager::instance()) s->PlaySparkSound(true);
    co_await WaitForSeconds(3);
    if (SoundManager* s = SoundManager::instance()) {
        s->PlaySparkSound(false);
        s->PlayRobotOffSound(true);
    }
    setActive(m_.flareParticles, false);
    co_await WaitForSeconds(1);
    if (SoundManager* s = SoundManager::instance()) s->PlayRobotOffSound(false);
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->ShowLevelFailDialogue();
}

} // namespace iw::game

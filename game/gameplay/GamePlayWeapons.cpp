#include "game/gameplay/GamePlayWeapons.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/gameplay/BikeGun.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/gameplay/HeroControllerExtension.h"
#include "game/gameplay/HomingMissile_Launcher.h"
#include "game/gameplay/LauncherMechanics_Handler.h"
#include "game/gameplay/MiniGun_FireScript_Handler.h"
#include "game/levels/LevelHandler.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "kits/enemy/EnemyDamage.h"
#include "kits/locomotion/HeroCamera.h"
#include "kits/locomotion/HeroCtrl.h"

#include <algorithm>

namespace iw::game {

void GamePlayWeapons::startEnemyBarRefresh(float delay) { m_.startCoroutine(refreshEnemyBar(delay)); }

std::string GamePlayWeapons::enemyBarText() const {
    return std::to_string(m_.enemiesKilledSoFar) + "/" + std::to_string(m_.totalEnemiesToKill);
}

Routine GamePlayWeapons::refreshEnemyBar(float delay) {
    co_await WaitForSeconds(delay);
    GpUiManager* hud = m_.gpUiManager.get();
    if (!hud) co_return;
    hud->UpdateEnemyBar(enemyBarText());
    // "0/0" or "1/0" says nothing: a level without a count to reach has no tally.
    hud->ShowEnemyTally(m_.totalEnemiesToKill > 0);
}

void GamePlayWeapons::SetEnemiesToKill(int enemyCount) {
    m_.totalEnemiesToKill = enemyCount;
    m_.startCoroutine(refreshEnemyBar(0.0f));
}

// The extension's weapon objects, in the order the robot draws them.
void GamePlayWeapons::ShowWeaponary() {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->ShowWeaponControls(true);
    setActive(m_.bikeWeapons, true);
    HeroControllerExtension* extension = m_.playerControllerExtension.get();
    if (!extension) return;
    for (Ref<GameObject>* weapon : {&extension->miniGun, &extension->miniGun2, &extension->rocketLauncher})
        setActive(*weapon, true);
}

// Fire and rocket act on the body on screen: the robot's guns, or the vehicle's.
void GamePlayWeapons::OnFirePressed(bool check) {
    if (GameObject* v = m_.vehicleOnScreen()) {
        if (auto* gun = v->getComponentInChildren<BikeGun>()) gun->Fire(check);
        return;
    }
    for (Ref<MiniGun_FireScript_Handler>* gun : {&m_.miniGunFireHandler, &m_.miniGunFireHandler2})
        if (MiniGun_FireScript_Handler* g = gun->get()) g->fireButton_State(check);
}

void GamePlayWeapons::OnRocketFirePressed() {
    if (m_.vehicleOnScreen()) {
        OnVehicleRocket();
        return;
    }
    // The jet levels fire their own rockets; the robot's launcher is put away with the robot.
    if (!m_.robotOnScreen()) return;
    if (LauncherMechanics_Handler* launcher = m_.rocketLauncherHandler.get()) launcher->rocketLauncher_Clicked();
}

void GamePlayWeapons::OnVehicleRocket() {
    if (GameObject* v = m_.vehicleOnScreen())
        if (auto* gun = v->getComponentInChildren<BikeGun>()) gun->Rocket();
}

namespace {
void playBarrels(const Ref<ClipPlayer>& gun, const char* clip) {
    if (ClipPlayer* p = gun.get()) {
        p->setSpeed(clip, 5.0f);
        p->play(clip);
    }
}
} // namespace

void GamePlayWeapons::OnFireDown() {
    // One wind-up at a time: a second press would leave the first one's handle lost and its
    // guns firing after the release.
    if (m_.fireCo) m_.stopCoroutine(m_.fireCo);
    m_.fireCo = m_.startCoroutine(fireDelay());
}

Routine GamePlayWeapons::fireDelay() {
    playBarrels(m_.Gun, "gun_open");
    playBarrels(m_.Gun1, "gun_open");
    co_await WaitForSeconds(0.7);
    OnFirePressed(true);
}

void GamePlayWeapons::OnFireUp() {
    log::info("OnFireUp");
    if (m_.fireCo) m_.stopCoroutine(m_.fireCo);
    OnFirePressed(false);
    playBarrels(m_.Gun, "gun_close");
    playBarrels(m_.Gun1, "gun_close");
}

void GamePlayWeapons::SetRocketButton(bool check) {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->setRocketLauncherButton(check);
}

namespace {
void damageEnemy(GameObject* enemy, float amount, GameObject* player) {
    auto* damage = enemy ? enemy->getComponent<kits::EnemyDamage>() : nullptr;
    if (!damage) return;
    damage->ApplyDamage(amount, glm::vec3(0.0f), glm::vec3(0.0f), player ? &player->transform() : nullptr, true, false,
                        nullptr, glm::vec3(0.0f));
}
} // namespace

void GamePlayWeapons::GunBulletsFired(GameObject* enemy) {
    damageEnemy(enemy, static_cast<float>(Random::range(3, 8)), m_.myPlayer.get());
}

void GamePlayWeapons::RocketFired(GameObject* enemy, HomingMissile_Launcher* missile) {
    if (missile) missile->DestroyGameobject();
    damageEnemy(enemy, 2000.0f, m_.myPlayer.get());
}

void GamePlayWeapons::SetYAxis(int minY, int maxY) {
    if (kits::HeroCamera* camera = m_.playerCamera.get()) camera->SetPitchLimits(minY, maxY);
}

void GamePlayWeapons::EnemyKilled() {
    ++m_.enemiesKilledSoFar;
    // A special level that announced a fixed number (the ring road's riders) ends on its last
    // kill like a regular one; waves that announce themselves keep the health-restore rule.
    LevelHandler* handler = m_.levelHandler.get();
    const bool fixedTally = handler && handler->criminalsToKill > 0 && handler->criminalsToKill == m_.totalEnemiesToKill;
    const LevelRule& rule = LevelRules::current();
    if (rule.kind == LevelKind::Regular || fixedTally) {
        m_.startCoroutine(refreshEnemyBar(0.0f));
        if (m_.enemiesKilledSoFar == m_.totalEnemiesToKill && m_.currentLevelType != 3) {
            Time::setTimeScale(0.3f);
            m_.startCoroutine(endCamera());
            m_.invoke("LevelCompleteHandler", 2.5f);
        }
        return;
    }
    if (m_.enemiesKilledSoFar != m_.totalEnemiesToKill) return;
    m_.enemiesKilledSoFar = 0;
    HeroControllerExtension* extension = m_.playerControllerExtension.get();
    if (!extension) return;
    // In steps of 10, each reported to the HUD.
    for (float left = rule.healthPerClearedWave; left > 0.0f; left -= 10.0f) extension->AddHealth(std::min(left, 10.0f));
}

// The last kill in slow motion, seen from the jet's end camera when the jet is flying.
Routine GamePlayWeapons::endCamera() {
    if (GameObject* j = m_.jet.get(); j && j->transform().childCount() > 8) j->transform().getChild(8).gameObject().setActive(true);
    setActive(m_.jetcam, false);
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->JetControlsHide();
    co_await WaitForSeconds(0.2);
    Time::setTimeScale(0.6f);
    co_await WaitForSeconds(2.0);
    Time::setTimeScale(1.0f);
}

// The kit acts on the rising edge of its combat input and pulses it itself.
void GamePlayWeapons::OnEquipWeaponPressed() {
    if (kits::HeroCtrl* c = m_.playerController.get()) c->PulseCombat();
}

} // namespace iw::game

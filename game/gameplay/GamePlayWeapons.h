#pragma once
#include "engine/core/Routine.h"

#include <string>

namespace iw {
class GameObject;
}

namespace iw::game {

class GamePlayManager;
class HomingMissile_Launcher;

// The gameplay manager's weapons and enemy tally: FIRE and ROCKET to the body on screen (the
// robot's mini-guns and launcher, or the bike's guns), the hits they report, the combat stance,
// and the count of kills that ends a shooting level or restores health after a wave.
class GamePlayWeapons {
public:
    explicit GamePlayWeapons(GamePlayManager& manager) : m_(manager) {}

    void startEnemyBarRefresh(float delay);
    std::string enemyBarText() const;
    void SetEnemiesToKill(int enemyCount);
    void ShowWeaponary();
    void OnFirePressed(bool check);
    void OnRocketFirePressed();
    void OnVehicleRocket();
    void OnFireDown();
    void OnFireUp();
    void SetRocketButton(bool check);
    void GunBulletsFired(GameObject* enemy);
    void RocketFired(GameObject* enemy, HomingMissile_Launcher* missile);
    void SetYAxis(int minY, int maxY);
    void EnemyKilled();
    void OnEquipWeaponPressed();

private:
    Routine refreshEnemyBar(float delay);
    Routine fireDelay();
    Routine endCamera();

    GamePlayManager& m_;
};

} // namespace iw::game

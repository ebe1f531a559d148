#include "game/gameplay/GamePlayLevelFlow.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/levels/LevelHandler.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "kits/enemy/EnemyAI.h"
#include "kits/flight/EnemyPlane.h"
#include "kits/locomotion/HeroCamera.h"
#include "kits/motorbike/BikeFollowCamera.h"
#include "kits/motorbike/MotorbikeController.h"

namespace iw::game {

// Enemies wait while the HUD is not running: behind the objective dialog, a pause or the end.
void GamePlayLevelFlow::holdEnemyFire() {
    GpUiManager* hud = m_.gpUiManager.get();
    kits::EnemyAI::setAllHoldFire(hud && hud->isGamePaused);
    kits::EnemyPlane::setAllHoldOff(hud && hud->isGamePaused);
}

void GamePlayLevelFlow::SetPickUpPosition(ScenePoint pickingPosition) { m_.pickingUpPosition = pickingPosition; }

void GamePlayLevelFlow::SetLevelType(int type) {
    m_.currentLevelType = type;
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->SetLevelType(type);
}

void GamePlayLevelFlow::SetLevelObjectiveText(const std::string& objectiveText) {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->ShowObjectiveDialogue(objectiveText);
}

void GamePlayLevelFlow::SetStartPosition(ScenePoint startPosition) {
    GameObject* player = m_.myPlayer.get();
    GameObject* point = startPosition.get();
    if (!player || !point) return;
    player->transform().setPosition(point->transform().position());
    player->transform().setRotation(point->transform().rotation());
    if (kits::HeroCamera* camera = m_.playerCamera.get()) camera->snap(); // behind the new facing
    // Levels that start on the bike start it where the level starts, not where it was parked.
    if (LevelRules::current().group != StartGroup::Bike) return;
    if (GameObject* bike = m_.groundBike.get()) {
        if (auto* ride = bike->getComponent<kits::MotorbikeController>()) ride->PlaceAt(point->transform().position(), point->transform().rotation());
        else bike->transform().setPositionAndRotation(point->transform().position(), point->transform().rotation());
        if (GameObject* cam = m_.bikeCamera.get())
            if (auto* follow = cam->getComponent<kits::BikeFollowCamera>()) follow->snap();
    }
}

void GamePlayLevelFlow::ShowControls(GameObject* dialogueReference) {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->ShowControls(dialogueReference);
}

// The text comes back through SetLevelObjectiveText and reopens the dialog.
void GamePlayLevelFlow::ShowLevelObjective() {
    if (LevelHandler* handler = m_.levelHandler.get()) handler->SetObjectiveText();
}

void GamePlayLevelFlow::LevelCompleteHandler() {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->ShowLevelCompleteDialogue();
}

// The tutorial ends its level by other means.
void GamePlayLevelFlow::TutuorialEnd() {}

// Where the new scene goes is fixed by the flags the dialog set before raising the event.
void GamePlayLevelFlow::OnNextPressed() { reloadGamePlay(); }

void GamePlayLevelFlow::OnRestartPressed() { reloadGamePlay(); }

void GamePlayLevelFlow::reloadGamePlay() {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->ShowLoading();
    if (Engine* engine = Engine::instance()) engine->loadScene("GamePlay");
}

void GamePlayLevelFlow::SetGamePaused(bool value) {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->SetGamePaused(value);
}

} // namespace iw::game

#include "game/gameplay/GamePlayOnFoot.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "kits/camera_shake/CameraShake.h"
#include "kits/locomotion/HeroCtrl.h"
#include "kits/motorbike/MotorbikeController.h"

namespace iw::game {

// The robot's input for this frame. Keys and pads reach the robot directly: they too wait for
// the objective's OK (and a pause).
void GamePlayOnFoot::handRobotInput() {
    kits::HeroCtrl* c = m_.playerController.get();
    GpUiManager* hud = m_.gpUiManager.get();
    if (!c || !hud) return;
    kits::HeroInput input;
    input.holdAxes = hud->isGamePaused;
    c->setInput(input);
}

// The robot on foot. The kit switches flight a frame or more after a request, so the HUD's
// flying flag is set at once from the old state and again when the kit reports.
void GamePlayOnFoot::OnFlyPressed() {
    kits::HeroCtrl* c = m_.playerController.get();
    if (!c) return;
    if (c->PlayerState()) c->StopFlying();
    else c->StartFlying();
    SetFlying(c->PlayerState());
}

void GamePlayOnFoot::StopRobotFlying() {
    if (kits::HeroCtrl* c = m_.playerController.get()) c->StopFlying();
}

void GamePlayOnFoot::RobotFlyingStopped() {
    if (kits::HeroCtrl* c = m_.playerController.get()) SetFlying(c->PlayerState());
}

void GamePlayOnFoot::SetFlying(bool value) {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->SetFlying(value);
}

// Not started by code; a scene binding may use it for a one-off pulse of the fly input.
void GamePlayOnFoot::flyHandler() { m_.startCoroutine(flyPulse()); }

Routine GamePlayOnFoot::flyPulse() {
    co_await WaitForSeconds(0.1);
    if (kits::HeroCtrl* c = m_.playerController.get()) {
        c->ToggleFlyInput();
        SetFlying(c->PlayerState());
    }
}

void GamePlayOnFoot::OnPickUpPressed() {
    if (!m_.robotOnScreen() && m_.vehicleOnScreen()) {
        m_.vehicles().carryOnVehicle();
        return;
    }
    if (kits::HeroCtrl* c = m_.playerController.get()) c->PickUpPerson();
}

// The robot has reached the person: it is stood where the pick-up clip lines up with them, and
// the pick-up button comes up.
void GamePlayOnFoot::OnPickingPosition() {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->ManagePickUp();
    if (!m_.robotOnScreen()) {
        // A vehicle waits at the person, facing the way the point gives, for the pick-up button.
        GameObject* point = m_.pickingUpPosition.get();
        if (GameObject* bike = m_.groundBike.get(); bike && bike->activeInHierarchy()) {
            if (auto* ride = bike->getComponent<kits::MotorbikeController>()) {
                ride->PlaceAt(bike->transform().position(), point ? point->transform().rotation() : bike->transform().rotation());
                ride->Park(true);
            }
        } else if (GameObject* j = m_.jet.get(); j && j->activeInHierarchy()) {
            m_.vehicles().setFlightSpeed(0.0f);
        }
        return;
    }
    GameObject* player = m_.myPlayer.get();
    GameObject* point = m_.pickingUpPosition.get();
    if (player && point) {
        if (kits::HeroCtrl* c = m_.playerController.get()) c->teleport(point->transform().position());
        else player->transform().setPosition(point->transform().position());
        player->transform().setRotation(point->transform().rotation());
    }
    if (kits::HeroCtrl* c = m_.playerController.get()) SetFlying(c->PlayerState());
}

// An intermediate drop point needs nothing from the manager.
void GamePlayOnFoot::OnDropingPosition() {}

void GamePlayOnFoot::HasPickedUpPerson() {
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->HasPickedUp();
}

void GamePlayOnFoot::DisableJoyStick() {
    if (kits::HeroCtrl* c = m_.playerController.get()) c->StopMoving();
}

void GamePlayOnFoot::OnLandingEffect() {
    log::info("ShakingCam");
    setActive(m_.dustParticles, true);
    if (CameraShake* shake = m_.camObj.get()) {
        shake->intensity = 0.2f;
        shake->shake();
    }
    m_.startCoroutine(landingDust());
}

Routine GamePlayOnFoot::landingDust() {
    co_await WaitForSeconds(0.5);
    setActive(m_.dustParticles, false);
}

void GamePlayOnFoot::RobotLeaving() {
    m_.OnFireUp();
    DisableJoyStick();
    SetFlying(false);
}

} // namespace iw::game

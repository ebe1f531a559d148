/*
 * Feeds the stick into the flight model on each update and then either flies on or hovers,
 * depending on the vertical axis. The components are looked up in start and checked at each use,
 * so a jet without weapons or animator still flies. Two flags fire bullets and missiles on each
 * update while set, whereas the button methods fire straight away and record their state in
 * shouldShoot, which only the hover branch reads.
 */
#include "game/levels/PlayerController.h"

#include "kits/flight/FlightModel.h"
#include "kits/flight/FlightView.h"
#include "kits/flight/WeaponController.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"

namespace iw::game {

static const auto reg = registerComponent<PlayerController>("PlayerController", [](TypeBuilder<PlayerController>& t) {
    using P = PlayerController;
    t.field("robo", &P::robo)
        .field("controls", &P::controls)
        .field("Active", &P::Active)
        .field("shouldShoot", &P::shouldShoot)
        .field("shouldShootBullet", &P::shouldShootBullet)
        .field("shouldShootMissile", &P::shouldShootMissile)
        .field("horizontalAxisVal", &P::horizontalAxisVal)
        .field("verticalAxisVal", &P::verticalAxisVal)
        .op("RocketButton", &P::RocketButton)
        .op("BulletButton", &P::BulletButton)
        .op("SwitchCamera", &P::SwitchCamera);
});

namespace {
constexpr float kSpeed = 5.0f;
}

void PlayerController::start() {
    flight_ = getComponent<kits::FlightModel>();
    weapons_ = getComponent<kits::WeaponController>();
    view_ = gameObject().scene().findObjectOfType<kits::FlightView>();
    if (GameObject* r = robo.get()) animator_ = r->getComponentInChildren<Animator>(true);
}

void PlayerController::update() {
    kits::FlightModel* flight = flight_.get();
    // A crashed jet is a falling wreck: hovering it in mid-air would undo the crash.
    if (!flight || !flight->isActiveAndEnabled() || flight->crashed() || !Active) return;
    flight->SetSimpleControl(true);
    // The halving below depends on the vertical axis: 1.0 sideways with 0.9 vertical gives 0.5,
    // and that reduced value is what the field and the flight model receive.
    float h = Input::getAxis("PlaneHorizontal");
    const float v = Input::getAxis("PlaneVertical");
    // Steep climbs and dives turn at half rate.
    if (v >= 0.8f || v <= -0.8f) h *= 0.5f;
    horizontalAxisVal = h;
    verticalAxisVal = v;
    // The vertical axis is negated for Move but not for ChangeSpeed: a stick at 0.6 passes -0.6
    // here and 0.6 there.
    flight->Move(h, -v);
    flight->SetDirectVelocity(false);
    flight->Turn(h);
    flight->ChangeSpeed(v);

    kits::WeaponController* weapons = weapons_.get();
    if (weapons && shouldShootBullet) weapons->fireBullet();
    if (weapons && shouldShootMissile) weapons->fireRocket();

    Rigidbody* body = getComponent<Rigidbody>();
    // An exact test against zero, so even a slight vertical input counts as flying, while sideways
    // input alone leaves the jet hovering. The return keeps the hover steps below from undoing the
    // non-kinematic state.
    if (v != 0.0f) {
        flight->SetSpeed(kSpeed);
        if (body) body->setKinematic(false);
        return;
    }
    // Checked first because the robot's animator may lack this parameter.
    if (Animator* a = animator_.get(); a && a->hasParameter("isFlying")) a->setBool("isFlying", false);
    flight->SetSpeed(kSpeed);
    if (body) body->setKinematic(true);
    for (const Ref<GameObject>& c : controls)
        if (GameObject* o = c.get()) o->setActive(false);
    // Reached only without vertical input. Both fire buttons write this flag, so the latest call
    // from either one decides it.
    if (weapons && shouldShoot) weapons->LaunchWeapon();
}

// The flight HUD is shared with the flying bike: a press while this jet is parked is not for it.
void PlayerController::RocketButton(bool should) {
    if (!isActiveAndEnabled()) return;
    // Looks the weapons up again if the reference is still empty, for instance when a press
    // arrives before start has run.
    if (!weapons_) weapons_ = getComponent<kits::WeaponController>();
    if (kits::WeaponController* w = weapons_.get()) w->fireRocket();
    shouldShoot = should;
    log::info("rocket fired");
}

void PlayerController::BulletButton(bool should) {
    if (!isActiveAndEnabled()) return;
    if (!weapons_) weapons_ = getComponent<kits::WeaponController>();
    if (kits::WeaponController* w = weapons_.get()) w->fireBullet();
    shouldShoot = should;
    log::info("bullet fired");
}

void PlayerController::SwitchCamera() {
    if (kits::FlightView* v = view_.get()) v->SwitchCamera();
}

} // namespace iw::game

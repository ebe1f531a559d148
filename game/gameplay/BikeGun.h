#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace iw::ui {
class Button;
}

namespace iw::game {

// The guns of a vehicle body (the ground bike, the flying bike): FIRE held shoots a stream at
// the enemy nearest the line ahead within aimCone, ROCKET sends one missile after the enemy
// most ahead within rocketCone and locks its button for rearmSeconds. The gameplay manager
// passes the HUD's fire and rocket presses to the body on screen, so a hidden body never fires.
class BikeGun : public Component {
public:
    float range = 70.0f;
    float aimCone = 30.0f; // degrees either side of straight ahead
    float shotInterval = 0.12f;
    int damageMin = 3, damageMax = 8; // per shot, drawn from min..max-1
    float rocketRange = 160.0f;
    float rocketCone = 50.0f;
    float rocketSpeed = 70.0f;
    float rocketDamage = 2000.0f;
    float rearmSeconds = 10.0f;
    Ref<GameObject> rocketTemplate; // what flies; kept inactive in the scene
    Ref<ui::Button> rocketButton;   // locked while rearming
    // What the player sees of it: tracers from `tracer` (a particle system turned toward each
    // shot's target) and the prefab `blastEffect` where a rocket strikes.
    Ref<GameObject> tracer;
    std::string blastEffect;
    // One of them lit at each shot, in turn, for flashSeconds: its renderer shows, its
    // particles burst (a PointLight under it that follows them gives the short light).
    std::vector<Ref<GameObject>> muzzleFlashes;
    float flashSeconds = 0.05f;

    void Fire(bool down);
    bool Rocket();
    void Rearm();
    bool firing() const { return firing_; }
    bool rocketReady() const { return rocketReady_; }
    bool flashShown() const { return flashLeft_ > 0.0f; }
    // The enemy nearest the line ahead within cone degrees and reach metres; none: nullptr.
    GameObject* targetAhead(float cone, float reach) const;

protected:
    void update() override;
    void onDisable() override;

private:
    void shoot();
    void showFlash(bool on);
    Routine fly(Ref<GameObject> missile, Ref<GameObject> target);

    bool firing_ = false;
    bool rocketReady_ = true;
    float shotTimer_ = 0.0f;
    float flashLeft_ = 0.0f;
    size_t flashNext_ = 0;
    size_t lit_ = SIZE_MAX; // the flash showing, if any
};

} // namespace iw::game

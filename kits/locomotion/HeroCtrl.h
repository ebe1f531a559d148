#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <string>

namespace iw {
class Animator;
class CharacterMotor;
} // namespace iw

namespace iw::kits {

class HeroCamera;

// The controller's movement state. Climbing, swimming and ragdoll falls keep their numbers for
// scene data and the game, but this kit never enters them.
enum class BaseState : int32_t { Base = 0, Climb = 1, Swim = 2, Fly = 3, Combat = 4, PhysX = 5 };

// Names of the Animator sets the controller switches between; the two "WithPersonInHand" sets
// replace the ground and flight sets while a person is carried.
struct AnimCtrl {
    std::string baseC = "baseC";
    std::string climb = "climb";
    std::string swim = "swim";
    std::string fly = "fly";
    std::string baseCWithPersonInHand = "baseCWithPersonInHand";
    std::string flyWithPersonInHand = "flyWithPersonInHand";
};

// What the side steering the robot (the game's HUD state, a script, an AI) hands it each
// frame through setInput. The controller keeps its own state; one-off requests (flight, the
// combat stance, a stop) are its operations.
struct HeroInput {
    // The movement axes are not read and the robot stands (behind a dialog, a pause); let go,
    // it takes the stick as it is then.
    bool holdAxes = false;
};

} // namespace iw::kits

namespace iw {
template <>
struct FieldTraits<kits::AnimCtrl> {
    static constexpr const char* name = "animation sets";
    static void read(kits::AnimCtrl& v, const json& j, FieldContext*);
    static json write(const kits::AnimCtrl& v);
};
} // namespace iw

namespace iw::kits {

// Third-person locomotion of the robot: walks and runs on the "Horizontal"/"Vertical" axes
// relative to the robot camera, turns toward where it goes, jumps, falls, steps up kerbs and
// stairs through the CharacterMotor on its object, flies (take-off, hover, free 3D movement
// along the camera's view, landing when it touches walkable ground) and toggles a combat
// stance in which it faces the camera's direction and strafes.
//
// Toggle inputs are pulses held for a few frames: `doCombat` acts on its rising edge; `doFly`
// acts while set under the gates `isFlying`/`isNotFlying` that StartFlying/StopFlying set, so
// one pulse never flips the state twice. The axes are taken into `h`/`v` only when they
// change, so code that zeroes `h`/`v` stops the robot until the stick moves again.
//
// Animator parameters it drives (missing ones are skipped): "Move" int (0 idle, 1 walk, 2 run),
// "Grounded" bool, "Airborne" bool (off the ground for a while), "Combat" bool, "PickUp" bool,
// "Jump" and "Land" triggers.
class HeroCtrl : public Component {
public:
    using FlyingStopped = Event<>;
    // A requested start or stop of flight has taken effect, or the robot landed by itself.
    static inline FlyingStopped RobotFlyingStopped;

    BaseState baseState = BaseState::Base;
    float h = 0.0f;
    float v = 0.0f;
    bool doFly = false;
    bool doCombat = false;
    bool doJump = false;
    bool isFlying = false;
    bool isNotFlying = false;
    bool isPersonInHand = false;
    AnimCtrl animCtrl;

    Ref<Animator> animator;       // on the object or below it when not set
    Ref<CharacterMotor> motor;    // on the object when not set
    Ref<HeroCamera> robotCamera;  // below the object when not set; movement is relative to it

    bool readAxes = true;
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";

    // On foot (metres, seconds, degrees).
    float walkSpeed = 3.5f;
    float runSpeed = 9.0f;
    float combatSpeed = 3.0f;
    float runThreshold = 0.6f;   // stick magnitude from which it runs
    float inputDeadZone = 0.05f;
    float acceleration = 25.0f;  // m/s² toward the wanted ground speed
    float turnSpeed = 540.0f;
    float jumpHeight = 2.0f;
    float gravityScale = 1.5f;   // a heavy robot falls faster than a stone
    float airControl = 0.4f;     // share of the acceleration left in the air
    float airborneDelay = 0.2f;  // off the ground this long before "Airborne" is set
    float hardLandingSpeed = 14.0f; // falls hitting this fast play the landing clip

    // Flight.
    float flySpeed = 14.0f;
    float flyAcceleration = 12.0f;
    float takeOffHeight = 4.0f;
    float takeOffTime = 0.8f;
    float minFlightTime = 0.8f;  // no landing this soon after take-off
    float levelBand = 10.0f;     // camera pitches within this of level fly level
    bool landOnGround = true;    // touching walkable ground while flying lands

    // Hooks for the game: fly effects (called with true/false), the take-off cue, and the
    // moments the clips mark (the person held, the landing impact).
    Binding onFlyParticles;
    Binding onTakeOff;
    Binding onPersonHeld;
    Binding onLanding;

    // Flight requests: pulse `doFly` every 0.1 s until the kit has switched, then report.
    void StartFlying();
    void StopFlying();
    bool PlayerState() const { return baseState == BaseState::Fly; }
    void ToggleFlying(); // what a fly button does
    // Starts the pick-up clip when on the plain ground set.
    void PickUpPerson();
    void SetPickUpAnimValue(bool value);
    void ChangeAnimator();
    void GotoNormalMode();
    void Jump() { doJump = true; }
    // Pulses `doCombat` for 0.1 s, as the game's equip-weapon button does.
    void PulseCombat();
    // One toggle of the fly input, for a scene binding that pulses it itself.
    void ToggleFlyInput() { doFly = !doFly; }
    // Stops the robot until the stick moves again.
    void StopMoving() { h = v = 0.0f; }
    void setInput(const HeroInput& in) { input_ = in; }
    const HeroInput& input() const { return input_; }

    // Clip events.
    void PickUpAnimEnd();
    void PersonHeld() { onPersonHeld.invoke(); }
    void LandingImpact() { onLanding.invoke(); }

    bool isGrounded() const;
    bool inCombatStance() const { return combat_; }
    const glm::vec3& velocity() const { return velocity_; }
    // Puts the robot somewhere without sweeping (level starts, cutscenes).
    void teleport(const glm::vec3& position);
    void Teleport(glm::vec3 position) { teleport(position); }

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onEnable() override;

private:
    Routine flyPulse(bool start);
    Routine combatPulse();
    void findParts();
    void readInput();
    void handleToggles();
    void enterFlight();
    void leaveFlight(bool landed);
    void moveOnGround(float dt, glm::vec2 input);
    void moveInFlight(float dt, glm::vec2 input);
    void turnToward(const glm::vec3& direction, float dt);
    void setFlyParticles(bool on) { onFlyParticles.invoke(on); }
    void useGroundSet();
    void useFlightSet();
    glm::vec3 viewForward(bool flat) const;
    glm::vec3 flightForward() const;
    glm::vec3 viewRight() const;

    HeroInput input_;
    bool heldLastFrame_ = false;
    glm::vec3 velocity_{0.0f};
    float lastAxisH_ = 0.0f;
    float lastAxisV_ = 0.0f;
    bool lastCombatInput_ = false;
    bool readLastFrame_ = true;
    bool combat_ = false;
    float airTime_ = 0.0f;
    float flightTime_ = 0.0f;
    float fallSpeed_ = 0.0f;
    bool landingPending_ = false;
    bool putAwayFlying_ = false;
    bool wasGrounded_ = true;
};

} // namespace iw::kits

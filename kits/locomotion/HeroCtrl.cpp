/*
 * Moves the robot on foot and in flight and switches between the two. Each update reads the axes
 * into h and v, lets the toggle inputs change the state, then runs the ground or the flight
 * movement, which builds velocity_, turns the body, moves the motor and feeds the animator.
 * StartFlying and StopFlying only pulse doFly; the switch itself happens in a later update, and
 * the pulse coroutine repeats the request until baseState agrees. On foot the vertical speed lives
 * in fallSpeed_, in flight in velocity_.y, and enterFlight and leaveFlight keep the two
 * consistent.
 */
#include "kits/locomotion/HeroCtrl.h"
#include "kits/locomotion/HeroCamera.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

namespace iw {

// Keys that are absent keep the name `v` already holds. A value is stored as soon as its own key
// passes, so an error on a later key leaves the earlier ones changed.
void FieldTraits<kits::AnimCtrl>::read(kits::AnimCtrl& v, const json& j, FieldContext*) {
    if (!j.is_object()) throw FieldError("expected an object of set names, got " + jsonKind(j));
    for (auto& [key, value] : j.items()) {
        std::string* slot = key == "baseC"                   ? &v.baseC
                            : key == "climb"                 ? &v.climb
                            : key == "swim"                  ? &v.swim
                            : key == "fly"                   ? &v.fly
                            : key == "baseCWithPersonInHand" ? &v.baseCWithPersonInHand
                            : key == "flyWithPersonInHand"   ? &v.flyWithPersonInHand
                                                             : nullptr;
        // A misspelt key fails here instead of silently leaving the old name in use.
        if (!slot) throw FieldError("unknown animation set slot '" + key + "'");
        if (!value.is_string()) throw FieldError("'" + key + "': expected a set name, got " + jsonKind(value));
        *slot = value.get<std::string>();
    }
}

// Writes the same six keys that read accepts; a new set has to be added to both, since read throws
// on a key it does not know.
json FieldTraits<kits::AnimCtrl>::write(const kits::AnimCtrl& v) {
    return {{"baseC", v.baseC}, {"climb", v.climb}, {"swim", v.swim}, {"fly", v.fly},
            {"baseCWithPersonInHand", v.baseCWithPersonInHand}, {"flyWithPersonInHand", v.flyWithPersonInHand}};
}

} // namespace iw

namespace iw::kits {

// Runs during static initialisation. The strings are the registered names, separate from the C++
// members, so a member can be renamed while its string stays as it is.
static const auto reg = registerComponent<HeroCtrl>("HeroCtrl", [](TypeBuilder<HeroCtrl>& t) {
    t.field("baseState", &HeroCtrl::baseState)
        .field("h", &HeroCtrl::h)
        .field("v", &HeroCtrl::v)
        .field("doFly", &HeroCtrl::doFly)
        .field("doCombat", &HeroCtrl::doCombat)
        .field("doJump", &HeroCtrl::doJump)
        .field("isFlying", &HeroCtrl::isFlying)
        .field("isNotFlying", &HeroCtrl::isNotFlying)
        .field("isPersonInHand", &HeroCtrl::isPersonInHand)
        .field("animCtrl", &HeroCtrl::animCtrl)
        .field("animator", &HeroCtrl::animator)
        .field("motor", &HeroCtrl::motor)
        .field("robotCamera", &HeroCtrl::robotCamera)
        .field("readAxes", &HeroCtrl::readAxes)
        .field("horizontalAxis", &HeroCtrl::horizontalAxis)
        .field("verticalAxis", &HeroCtrl::verticalAxis)
        .field("walkSpeed", &HeroCtrl::walkSpeed)
        .field("runSpeed", &HeroCtrl::runSpeed)
        .field("combatSpeed", &HeroCtrl::combatSpeed)
        .field("runThreshold", &HeroCtrl::runThreshold)
        .field("inputDeadZone", &HeroCtrl::inputDeadZone)
        .field("acceleration", &HeroCtrl::acceleration)
        .field("turnSpeed", &HeroCtrl::turnSpeed)
        .field("jumpHeight", &HeroCtrl::jumpHeight)
        .field("gravityScale", &HeroCtrl::gravityScale)
        .field("airControl", &HeroCtrl::airControl)
        .field("airborneDelay", &HeroCtrl::airborneDelay)
        .field("hardLandingSpeed", &HeroCtrl::hardLandingSpeed)
        .field("flySpeed", &HeroCtrl::flySpeed)
        .field("flyAcceleration", &HeroCtrl::flyAcceleration)
        .field("takeOffHeight", &HeroCtrl::takeOffHeight)
        .field("takeOffTime", &HeroCtrl::takeOffTime)
        .field("minFlightTime", &HeroCtrl::minFlightTime)
        .field("landOnGround", &HeroCtrl::landOnGround)
        .field("levelBand", &HeroCtrl::levelBand)
        .field("onFlyParticles", &HeroCtrl::onFlyParticles)
        .field("onTakeOff", &HeroCtrl::onTakeOff)
        .field("onPersonHeld", &HeroCtrl::onPersonHeld)
        .field("onLanding", &HeroCtrl::onLanding)
        .op("StartFlying", &HeroCtrl::StartFlying)
        .op("StopFlying", &HeroCtrl::StopFlying)
        .op("ToggleFlying", &HeroCtrl::ToggleFlying)
        .op("PickUpPerson", &HeroCtrl::PickUpPerson)
        .op("SetPickUpAnimValue", &HeroCtrl::SetPickUpAnimValue)
        .op("ChangeAnimator", &HeroCtrl::ChangeAnimator)
        .op("GotoNormalMode", &HeroCtrl::GotoNormalMode)
        .op("Jump", &HeroCtrl::Jump)
        .op("PulseCombat", &HeroCtrl::PulseCombat)
        .op("PickUpAnimEnd", &HeroCtrl::PickUpAnimEnd)
        .op("PersonHeld", &HeroCtrl::PersonHeld)
        .op("LandingImpact", &HeroCtrl::LandingImpact)
        .op("Teleport", &HeroCtrl::Teleport);
});

namespace {
constexpr float kPulse = 0.1f; // seconds a toggle input is held

// Goes at most `step` along the straight line and returns `to` itself once it is within reach, so
// it does not overshoot: from 0 toward 9 with step 0.5 gives 0.5, from 8.8 gives 9. The tiny
// length test keeps the division off a zero vector.
glm::vec3 moveToward(const glm::vec3& from, const glm::vec3& to, float step) {
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    return len <= step || len < 1e-6f ? to : from + d / len * step;
}

void setBool(Animator* a, const char* name, bool value) {
    if (a && a->hasParameter(name)) a->setBool(name, value);
}
void setInt(Animator* a, const char* name, int value) {
    if (a && a->hasParameter(name)) a->setInt(name, value);
}
void trigger(Animator* a, const char* name) {
    if (a && a->hasParameter(name)) a->setTrigger(name);
}
} // namespace

void HeroCtrl::awake() {
    findParts();
}

void HeroCtrl::start() {
    findParts();
}

// Fills only empty references, so parts assigned beforehand win. Running from both awake and start
// gives a part not found the first time a second chance. Each may still stay null, which the
// callers check for.
void HeroCtrl::findParts() {
    if (!motor) motor.reset(getComponent<CharacterMotor>());
    if (!animator) animator.reset(getComponentInChildren<Animator>(true));
    if (!robotCamera) robotCamera.reset(getComponentInChildren<HeroCamera>(true));
}

bool HeroCtrl::isGrounded() const {
    CharacterMotor* m = motor.get();
    return m && m->isGrounded();
}

void HeroCtrl::teleport(const glm::vec3& position) {
    if (CharacterMotor* m = motor.get()) m->teleport(position);
    else transform().setPosition(position);
    // Cleared so that a run or fall from before does not carry on at the new place. baseState is
    // left alone: a flying robot goes on flying.
    velocity_ = glm::vec3(0.0f);
    fallSpeed_ = 0.0f;
}

// Flight requests. Each call pulses the kit's fly input once and checks again 0.1 s later,
// until the state it asks for has been reached; then it reports.
void HeroCtrl::StartFlying() {
    setFlyParticles(true);
    if (HeroCamera* cam = robotCamera.get()) cam->SetPitchLimits(-50, 60);
    // Opens both gates so that handleToggles may enter flight. On the repeat call flyPulse has
    // already flipped doFly back, which is why clearing isFlying here does not end the flight just
    // begun.
    isFlying = false;
    isNotFlying = false;
    if (baseState == BaseState::Fly) {
        RobotFlyingStopped.raise();
        return;
    }
    setFlyParticles(true);
    doFly = !doFly;
    startCoroutine(flyPulse(true));
}

void HeroCtrl::StopFlying() {
    setFlyParticles(false);
    if (HeroCamera* cam = robotCamera.get()) cam->SetPitchLimits(5, 5);
    isFlying = false;
    // Stays true after the flight has ended, so the rest of the pulse cannot take off again;
    // StartFlying clears it.
    isNotFlying = true;
    if (baseState == BaseState::Fly) {
        setFlyParticles(false);
        doFly = !doFly;
        startCoroutine(flyPulse(false));
        return;
    }
    RobotFlyingStopped.raise();
}

// Undoes the request's flip of doFly, then makes the request again. If an update has switched the
// state meanwhile, that call raises the event and the chain ends; otherwise it starts another
// pulse.
Routine HeroCtrl::flyPulse(bool start) {
    co_await WaitForSeconds(kPulse);
    doFly = !doFly;
    if (start) StartFlying();
    else StopFlying();
}

// The flip back after the pulse changes nothing by itself, because handleToggles acts only when
// doCombat goes from false to true.
void HeroCtrl::PulseCombat() {
    doCombat = !doCombat;
    startCoroutine(combatPulse());
}

Routine HeroCtrl::combatPulse() {
    co_await WaitForSeconds(kPulse);
    doCombat = !doCombat;
}

void HeroCtrl::ToggleFlying() {
    if (PlayerState()) StopFlying();
    else StartFlying();
}

void HeroCtrl::PickUpPerson() {
    Animator* a = animator.get();
    // Refused in flight or with a person already carried, as another set is active then. The
    // carrying set follows later, when PickUpAnimEnd calls ChangeAnimator.
    if (!a || a->activeSetName() != animCtrl.baseC) return;
    isPersonInHand = !isPersonInHand;
    SetPickUpAnimValue(true);
}

void HeroCtrl::SetPickUpAnimValue(bool value) {
    setBool(animator.get(), "PickUp", value);
}

void HeroCtrl::ChangeAnimator() {
    if (Animator* a = animator.get()) a->setActiveSet(animCtrl.baseCWithPersonInHand);
}

void HeroCtrl::GotoNormalMode() {
    // In flight this only starts the pulse. leaveFlight runs in a later update and picks its set
    // from isPersonInHand as flipped below.
    StopFlying();
    isPersonInHand = !isPersonInHand;
    if (Animator* a = animator.get()) a->setActiveSet(animCtrl.baseC);
}

void HeroCtrl::PickUpAnimEnd() {
    SetPickUpAnimValue(false);
    ChangeAnimator();
}

void HeroCtrl::useGroundSet() {
    if (Animator* a = animator.get()) a->setActiveSet(isPersonInHand ? animCtrl.baseCWithPersonInHand : animCtrl.baseC);
}

void HeroCtrl::useFlightSet() {
    if (Animator* a = animator.get()) a->setActiveSet(isPersonInHand ? animCtrl.flyWithPersonInHand : animCtrl.fly);
}

void HeroCtrl::enterFlight() {
    baseState = BaseState::Fly;
    flightTime_ = 0.0f;
    landingPending_ = false;
    // Only the vertical speed is dropped; a running start carries its horizontal speed into the
    // air.
    velocity_.y = 0.0f;
    fallSpeed_ = 0.0f;
    useFlightSet();
    onTakeOff.invoke();
}

// Back on the ground set; a robot still in the air falls and lands on its own.
void HeroCtrl::leaveFlight(bool landed) {
    setFlyParticles(false);
    baseState = combat_ ? BaseState::Combat : BaseState::Base;
    useGroundSet();
    // A descent continues as a fall at the same speed, while a climb is cut to 0 so the robot does
    // not coast upward.
    fallSpeed_ = std::min(velocity_.y, 0.0f);
    // Makes the next touchdown play "Land" however slow it is.
    landingPending_ = !landed;
    // Starting at the full delay sets "Airborne" on the first airborne ground update instead of
    // 0.2 s later.
    airTime_ = landed ? 0.0f : airborneDelay;
    if (landed) trigger(animator.get(), "Land");
}

void HeroCtrl::readInput() {
    // Held, it stands: the movement it had stops once, as the hold begins.
    if (input_.holdAxes && !heldLastFrame_ && readAxes) h = v = 0.0f;
    heldLastFrame_ = input_.holdAxes;
    // With readAxes off, h and v keep what other code wrote, so a script can steer through them.
    if (!readAxes || input_.holdAxes) {
        readLastFrame_ = false;
        return;
    }
    // Compared with the last reading, not with h and v: if the stick rests at 1 and StopMoving
    // zeroes h, the reading is still 1 and h stays 0.
    const float ah = Input::getAxis(horizontalAxis);
    const float av = Input::getAxis(verticalAxis);
    // Reading again after a pause takes the stick as it is now.
    if (ah != lastAxisH_ || !readLastFrame_) h = ah;
    if (av != lastAxisV_ || !readLastFrame_) v = av;
    readLastFrame_ = true;
    lastAxisH_ = ah;
    lastAxisV_ = av;
}

void HeroCtrl::handleToggles() {
    if (doCombat && !lastCombatInput_) {
        combat_ = !combat_;
        // In flight only combat_ changes and baseState stays Fly; leaveFlight later chooses Combat
        // or Base from it.
        if (baseState == BaseState::Base && combat_) baseState = BaseState::Combat;
        else if (baseState == BaseState::Combat && !combat_) baseState = BaseState::Base;
    }
    lastCombatInput_ = doCombat;

    if (doFly) {
        // Setting isFlying on entry blocks the branch below while doFly is still held, so the same
        // pulse cannot end the flight it started.
        if (baseState != BaseState::Fly && !isFlying && !isNotFlying) {
            enterFlight();
            isFlying = true;
        } else if (baseState == BaseState::Fly && !isFlying) {
            leaveFlight(false);
        }
    }
}

// Without a camera, or when a flat direction is wanted and the view is vertical, the answer is
// world +Z, so callers always have a direction to work with.
glm::vec3 HeroCtrl::viewForward(bool flat) const {
    glm::vec3 f(0, 0, 1);
    // The orbit, not the camera's own view: over the shoulder the view turns in a few degrees,
    // and the stick must walk the same way either way. A camera put to rest (a cutscene holds
    // it) is taken as it points.
    if (HeroCamera* cam = robotCamera.get())
        f = cam->isActiveAndEnabled() ? cam->orbitRotation() * glm::vec3(0, 0, 1) : cam->transform().forward();
    if (flat) {
        f.y = 0.0f;
        if (glm::length(f) < 1e-4f) return glm::vec3(0, 0, 1);
    }
    return glm::normalize(f);
}

// The camera's view with a band around level that keeps the height: a camera resting a few
// degrees above the robot must not sink it into the street.
glm::vec3 HeroCtrl::flightForward() const {
    const glm::vec3 flat = viewForward(true);
    const glm::vec3 f = viewForward(false);
    float pitch = glm::degrees(std::asin(std::clamp(-f.y, -1.0f, 1.0f))); // positive looks down
    // The band is subtracted rather than cut out, so there is no jump at its edge. With levelBand
    // 10, a pitch of 5 gives 0, 12 gives 2, 30 gives 20 and -25 gives -15.
    pitch = pitch > 0 ? std::max(pitch - levelBand, 0.0f) : std::min(pitch + levelBand, 0.0f);
    const float r = glm::radians(pitch);
    return flat * std::cos(r) - glm::vec3(0.0f, std::sin(r), 0.0f);
}

glm::vec3 HeroCtrl::viewRight() const {
    const glm::vec3 f = viewForward(true);
    // A quarter turn of the flat forward about the vertical axis: (0, 0, 1) gives (1, 0, 0).
    return glm::vec3(f.z, 0.0f, -f.x);
}

void HeroCtrl::turnToward(const glm::vec3& direction, float dt) {
    // No horizontal direction means keep the present heading.
    if (glm::length(glm::vec2(direction.x, direction.z)) < 1e-4f) return;
    const glm::vec3 current = transform().forward();
    const float from = glm::degrees(std::atan2(current.x, current.z));
    const float to = glm::degrees(std::atan2(direction.x, direction.z));
    // Takes the short way round: from 170 to -170 the plain difference is -340, which becomes 20.
    float diff = std::remainder(to - from, 360.0f);
    const float step = turnSpeed * dt;
    diff = std::clamp(diff, -step, step);
    // Pitch and roll are set to 0, so the robot stays upright even in a steep flight.
    transform().setRotation(Transform::quatFromEuler({0.0f, from + diff, 0.0f}));
}

// Order matters here: the fall speed is settled before the move, and contacts are read after it.
// Without a motor the robot counts as grounded and slides horizontally only.
void HeroCtrl::moveOnGround(float dt, glm::vec2 input) {
    CharacterMotor* m = motor.get();
    const bool grounded = m ? m->isGrounded() : true;
    // A diagonal of (1, 1) has length 1.41 and is cut to 1, so diagonals are no faster.
    const float mag = std::min(glm::length(input), 1.0f);
    const glm::vec3 dir = mag > inputDeadZone ? glm::normalize(viewRight() * input.x + viewForward(true) * input.y) : glm::vec3(0.0f);

    float speed = 0.0f;
    int move = 0;
    if (mag > inputDeadZone) {
        if (combat_) {
            speed = combatSpeed * mag;
            move = 1;
        } else if (mag < runThreshold) {
            // The two ranges meet at walkSpeed. With the defaults, 0.3 gives 1.75 m/s, 0.6 gives
            // 3.5, 0.8 gives 6.25 and 1 gives 9.
            speed = walkSpeed * mag / runThreshold;
            move = 1;
        } else {
            speed = walkSpeed + (runSpeed - walkSpeed) * (mag - runThreshold) / std::max(1.0f - runThreshold, 1e-3f);
            move = 2;
        }
    }

    const glm::vec3 wanted = dir * speed;
    const glm::vec3 horizontal(velocity_.x, 0.0f, velocity_.z);
    const float accel = acceleration * (grounded ? 1.0f : airControl);
    const glm::vec3 next = moveToward(horizontal, wanted, accel * dt);

    if (combat_) turnToward(viewForward(true), dt);
    else turnToward(dir, dt);

    const float g = Physics::gravity().y * gravityScale;
    if (doJump && grounded) {
        // Launch speed that just reaches jumpHeight, from v² = 2gh. With gravity 9.81, scale 1.5
        // and height 2 it is about 7.7 m/s.
        fallSpeed_ = std::sqrt(2.0f * std::abs(g) * jumpHeight);
        trigger(animator.get(), "Jump");
    } else if (grounded && fallSpeed_ <= 0.0f) {
        fallSpeed_ = 0.0f;
    } else {
        fallSpeed_ += g * dt;
    }
    // Cleared even when no jump was possible, so a press in mid-air is not saved for the landing.
    doJump = false;

    // Taken before the move, because touching the ground resets fallSpeed_ below.
    const float impact = -fallSpeed_;
    uint8_t flags = 0;
    if (m) flags = m->move(glm::vec3(next.x, fallSpeed_, next.z) * dt);
    else transform().setPosition(transform().position() + glm::vec3(next.x, 0.0f, next.z) * dt);
    // Hitting a ceiling ends the rise at once instead of pressing against it until gravity wins.
    if ((flags & CharacterMotor::Above) && fallSpeed_ > 0.0f) fallSpeed_ = 0.0f;
    const bool nowGrounded = m ? m->isGrounded() : true;
    if (nowGrounded && fallSpeed_ < 0.0f) fallSpeed_ = 0.0f;
    // A step up or a slope reports more than we asked: keep the planned horizontal speed.
    velocity_ = glm::vec3(next.x, m && !nowGrounded ? fallSpeed_ : 0.0f, next.z);

    // With gravity 9.81 and scale 1.5, 14 m/s means a drop of about 6.7 m, so an ordinary jump on
    // level ground does not trigger it.
    if (nowGrounded && !wasGrounded_ && (landingPending_ || impact >= hardLandingSpeed)) trigger(animator.get(), "Land");
    if (nowGrounded) landingPending_ = false;
    airTime_ = nowGrounded ? 0.0f : airTime_ + dt;

    Animator* a = animator.get();
    setInt(a, "Move", nowGrounded ? move : 0);
    setBool(a, "Grounded", nowGrounded);
    // The delay keeps short gaps, such as stepping off a kerb, from showing as a fall.
    setBool(a, "Airborne", airTime_ >= airborneDelay);
    setBool(a, "Combat", combat_);
    wasGrounded_ = nowGrounded;
}

void HeroCtrl::moveInFlight(float dt, glm::vec2 input) {
    CharacterMotor* m = motor.get();
    flightTime_ += dt;
    const float mag = std::min(glm::length(input), 1.0f);
    glm::vec3 wanted(0.0f);
    if (mag > inputDeadZone) {
        glm::vec3 dir = viewRight() * input.x + flightForward() * input.y;
        if (glm::length(dir) > 1e-4f) wanted = glm::normalize(dir) * flySpeed * mag;
    }
    const bool takingOff = flightTime_ < takeOffTime;
    // Climbs at least at 4.0 / 0.8 = 5 m/s during take-off, whatever the stick says; steering up
    // faster is kept.
    if (takingOff) wanted.y = std::max(wanted.y, takeOffHeight / std::max(takeOffTime, 1e-3f));
    velocity_ = moveToward(velocity_, wanted, (takingOff ? 4.0f : 1.0f) * flyAcceleration * dt);
    // The climb skips the acceleration ramp, so the take-off height is reached within its time.
    if (takingOff) velocity_.y = wanted.y;

    turnToward(combat_ ? viewForward(true) : glm::vec3(velocity_.x, 0.0f, velocity_.z), dt);

    if (m) m->move(velocity_ * dt);
    else transform().setPosition(transform().position() + velocity_ * dt);

    Animator* a = animator.get();
    setInt(a, "Move", glm::length(glm::vec2(velocity_.x, velocity_.z)) > 1.0f ? 2 : 0);
    setBool(a, "Grounded", false);
    setBool(a, "Combat", combat_);

    // Walkable ground under a robot that is not climbing away from it: touch down.
    if (landOnGround && m && m->isGrounded() && flightTime_ >= minFlightTime && velocity_.y <= 0.0f) {
        // Must come before leaveFlight, which copies a downward velocity_.y into fallSpeed_.
        velocity_ = glm::vec3(0.0f);
        isFlying = false;
        leaveFlight(true);
        // leaveFlight has already triggered "Land"; this keeps moveOnGround from seeing a second
        // touchdown.
        wasGrounded_ = true;
        RobotFlyingStopped.raise();
    }
}

// Put away in mid-air (turned into a vehicle), it comes back on its feet: the pulse routines end
// with the object, and a flight left on would swallow the next fly press. Only flags change
// here (other components may already be gone when a scene unloads); the landing itself is
// done when it wakes. The game clears the HUD's flying flag itself when it puts the robot away.
void HeroCtrl::onDisable() {
    // baseState itself stays Fly while disabled; onEnable uses this flag to finish the change.
    putAwayFlying_ = baseState == BaseState::Fly;
    doFly = false;
    isFlying = false;
    isNotFlying = true;
}

void HeroCtrl::onEnable() {
    if (!putAwayFlying_) return;
    putAwayFlying_ = false;
    // Not landed: it falls if it wakes in the air, and "Land" plays when it touches down.
    leaveFlight(false);
}

void HeroCtrl::update() {
    const float dt = Time::deltaTime();
    readInput();
    handleToggles();
    // Input and toggles are still followed while time stands still, but nothing moves, and a jump
    // request waits for the next step.
    if (dt <= 0.0f) return;
    const glm::vec2 input(h, v);
    if (baseState == BaseState::Fly) moveInFlight(dt, input);
    else moveOnGround(dt, input);
}

} // namespace iw::kits

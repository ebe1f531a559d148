#include "kits/flight/EnemyPlane.h"
#include "kits/flight/FlightModel.h"
#include "kits/flight/WeaponController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace iw::kits {

static const auto reg = registerComponent<EnemyPlane>("EnemyPlane", [](TypeBuilder<EnemyPlane>& t) {
    using E = EnemyPlane;
    t.field("battleCenter", &E::battleCenter)
        .field("targetTag", &E::targetTag)
        .field("orbitRadius", &E::orbitRadius)
        .field("engageRange", &E::engageRange)
        .field("fireRange", &E::fireRange)
        .field("fireAngle", &E::fireAngle)
        .field("burstLength", &E::burstLength)
        .field("minSeparation", &E::minSeparation)
        .field("breakOffRange", &E::breakOffRange)
        .field("lookAhead", &E::lookAhead)
        .field("extendRange", &E::extendRange)
        .field("maxExtendTime", &E::maxExtendTime)
        .field("floorBand", &E::floorBand)
        .field("ceilingBand", &E::ceilingBand)
        .field("steerGain", &E::steerGain)
        .field("phase", &E::phase)
        .field("passes", &E::passes);
});

namespace {
constexpr glm::vec3 kUp(0, 1, 0);

// Velocity of a body the planes must keep clear of; one held still (a hover) has none.
glm::vec3 bodyVelocity(const GameObject& o) {
    const Rigidbody* rb = o.getComponent<Rigidbody>();
    return rb && !rb->isKinematic ? rb->velocity() : glm::vec3(0.0f);
}

// Right of a heading, level with the ground.
glm::vec3 levelRight(const glm::vec3& forward) {
    const glm::vec3 r(forward.z, 0.0f, -forward.x);
    return glm::length(r) > 1e-3f ? glm::normalize(r) : glm::vec3(1, 0, 0);
}
} // namespace

EnemyPlane::~EnemyPlane() { std::erase(flying_, this); }

void EnemyPlane::awake() {
    model_ = getComponent<FlightModel>();
    weapons_ = getComponent<WeaponController>();
}

void EnemyPlane::onEnable() {
    if (std::find(flying_.begin(), flying_.end(), this) == flying_.end()) flying_.push_back(this);
}

void EnemyPlane::onDisable() { std::erase(flying_, this); }

GameObject* EnemyPlane::center() const {
    if (GameObject* c = battleCenter.get()) return c;
    return GameObject::find("BattleCenter");
}

// The marker belongs to the game; its flag is read through the scene data's field table.
bool EnemyPlane::fixedFloor() const {
    GameObject* c = center();
    Component* marker = c ? c->getComponent(std::string_view("BattleCenter")) : nullptr;
    if (!marker || !marker->typeInfo()) return true;
    const FieldInfo* f = marker->typeInfo()->findField("FixedFloor");
    if (!f) return true;
    const json v = f->write(*marker);
    return v.is_boolean() ? v.get<bool>() : true;
}

GameObject* EnemyPlane::findTarget() const {
    const glm::vec3 at = transform().position();
    GameObject* best = nullptr;
    float bestDistance = engageRange;
    for (GameObject* o : GameObject::findGameObjectsWithTag(targetTag)) {
        const float d = glm::length(o->transform().position() - at);
        if (d <= bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

glm::vec3 EnemyPlane::velocity() const {
    const FlightModel* m = model_.get();
    return m ? transform().forward() * m->forwardSpeed() : glm::vec3(0.0f);
}

// Clockwise seen from above, drifting back onto the orbit.
glm::vec3 EnemyPlane::orbitHeading(const glm::vec3& middle) const {
    const glm::vec3 at = transform().position();
    glm::vec3 out = at - middle;
    out.y = 0.0f;
    if (glm::length(out) < 1.0f) out = transform().forward();
    out = glm::normalize(out);
    const glm::vec3 along(out.z, 0.0f, -out.x);
    const float drift = std::clamp((glm::length(glm::vec2(at.x - middle.x, at.z - middle.z)) - orbitRadius) / orbitRadius, -1.0f, 1.0f);
    glm::vec3 want = along - out * drift;
    want.y = std::clamp((middle.y - at.y) / 40.0f, -0.4f, 0.4f);
    return want;
}

glm::vec3 EnemyPlane::avoidance() const {
    const glm::vec3 at = transform().position();
    const glm::vec3 mine = velocity();
    glm::vec3 away(0.0f);
    float closest = minSeparation;
    auto consider = [&](const glm::vec3& pos, const glm::vec3& vel) {
        const glm::vec3 r = pos - at;
        const glm::vec3 closing = vel - mine;
        const float c2 = glm::dot(closing, closing);
        const float t = c2 > 1e-4f ? std::clamp(-glm::dot(r, closing) / c2, 0.0f, lookAhead) : 0.0f;
        const glm::vec3 miss = r + closing * t; // where it will be, seen from here, when closest
        const float d = glm::length(miss);
        if (d >= closest) return;
        closest = d;
        // Dead ahead there is no side to prefer: break right and up.
        away = d > 1.0f ? -miss / d : glm::normalize(levelRight(transform().forward()) + 0.5f * kUp);
    };
    for (GameObject* o : GameObject::findGameObjectsWithTag(targetTag))
        consider(o->transform().position(), bodyVelocity(*o));
    for (const EnemyPlane* other : flying_)
        if (other != this && other->isActiveAndEnabled()) consider(other->transform().position(), other->velocity());
    return away;
}

// One run at a time on a target: the others wait their turn on the orbit.
bool EnemyPlane::runFree(const GameObject* target) const {
    for (const EnemyPlane* other : flying_)
        if (other != this && other->phase == Attack && other->target_.get() == target && other->isActiveAndEnabled()) return false;
    return true;
}

void EnemyPlane::beginRun() {
    phase = Attack;
    ++passes;
    shotsThisRun_ = 0;
    phaseSince_ = Time::time();
}

// Turn away from the side the target is on, and climb: the next run starts from far out.
void EnemyPlane::startBreakOff(const glm::vec3& toTarget) {
    const glm::vec3 forward = transform().forward();
    const glm::vec3 right = levelRight(forward);
    const float across = glm::dot(right, toTarget);
    // Straight at it: alternate sides from one pass to the next.
    const float side = std::abs(across) > 0.05f ? (across > 0.0f ? -1.0f : 1.0f) : (passes % 2 ? 1.0f : -1.0f);
    glm::vec3 level(forward.x, 0.0f, forward.z);
    level = glm::length(level) > 1e-3f ? glm::normalize(level) : glm::vec3(0, 0, 1);
    breakDir_ = glm::normalize(right * side + level * 0.5f + kUp * 0.4f);
    phase = BreakOff;
    phaseSince_ = Time::time();
}

void EnemyPlane::steer(FlightModel& model, const glm::vec3& want) {
    const Transform& tf = transform();
    const glm::vec3 local = glm::inverse(tf.rotation()) * want;
    // The angle off the nose, so a heading behind asks for a full turn rather than none.
    const float side = std::clamp(std::atan2(local.x, local.z) * steerGain, -1.0f, 1.0f);
    float pitch;
    if (model.simpleControl && model.maxPitch > 0.0f) {
        // The stick asks for a nose attitude: that of the wanted heading (positive is nose down).
        pitch = std::clamp(-glm::degrees(std::asin(std::clamp(want.y, -1.0f, 1.0f))) / model.maxPitch, -1.0f, 1.0f);
    } else {
        pitch = std::clamp(-local.y * steerGain, -1.0f, 1.0f);
    }
    model.Move(side, pitch);
    model.Turn(side);
}

void EnemyPlane::update() {
    FlightModel* model = model_.get();
    if (!model || model->crashed() || !model->isActiveAndEnabled()) return;
    const glm::vec3 at = transform().position();
    GameObject* c = center();
    const glm::vec3 middle = c ? c->transform().position() : at;
    const double now = Time::time();

    // A run already begun is followed through past the engage range.
    GameObject* target = nullptr;
    if (!holdOff_) {
        GameObject* kept = target_.get();
        if (phase != Patrol && kept && kept->activeInHierarchy() && kept->compareTag(targetTag) &&
            glm::length(kept->transform().position() - at) <= engageRange * 1.5f)
            target = kept;
        else
            target = findTarget();
    }
    target_ = target;

    glm::vec3 want;
    glm::vec3 toTarget(0.0f);
    float distance = 0.0f;
    if (!target) {
        phase = Patrol;
        want = orbitHeading(middle);
    } else {
        if (phase == Patrol && runFree(target)) beginRun();
        const glm::vec3 r = target->transform().position() - at;
        distance = glm::length(r);
        toTarget = distance > 1e-3f ? r / distance : transform().forward();
        if (phase == Attack) {
            const glm::vec3 closing = bodyVelocity(*target) - velocity();
            const float c2 = glm::dot(closing, closing);
            const float t = c2 > 1e-4f ? std::clamp(-glm::dot(r, closing) / c2, 0.0f, lookAhead) : 0.0f;
            if (distance < breakOffRange || glm::length(r + closing * t) < minSeparation) startBreakOff(toTarget);
        } else if (phase == BreakOff) {
            const double out = now - phaseSince_;
            if ((distance >= extendRange && out > 2.0) || out >= maxExtendTime) {
                if (runFree(target)) beginRun();
                else phase = Patrol;
            }
        }
        want = phase == Attack ? toTarget : phase == BreakOff ? breakDir_ : orbitHeading(middle);
    }

    if (const glm::vec3 away = avoidance(); glm::length(away) > 0.0f) want = away;
    if (glm::length(want) < 1e-3f) want = transform().forward();
    want = glm::normalize(want);
    if (c && fixedFloor() && at.y < middle.y - floorBand) want.y = std::max(want.y, 0.5f);
    if (c && at.y > middle.y + ceilingBand) want.y = std::min(want.y, 0.0f);
    heading_ = glm::normalize(want);
    steer(*model, heading_);

    WeaponController* w = weapons_.get();
    if (w && target && phase == Attack && shotsThisRun_ < burstLength && distance <= fireRange && distance > 1e-3f &&
        glm::dot(toTarget, transform().forward()) >= std::cos(glm::radians(fireAngle)) && w->fireBullet())
        ++shotsThisRun_;
}

} // namespace iw::kits

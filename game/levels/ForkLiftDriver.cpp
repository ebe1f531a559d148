#include "game/levels/ForkLiftDriver.h"

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace iw::game {
namespace {
using D = ForkLiftDriver;

float approach(float from, float to, float step) {
    return from < to ? std::min(from + step, to) : std::max(from - step, to);
}
} // namespace

static const auto reg = registerComponent<D>("ForkLiftDriver", [](TypeBuilder<D>& t) {
    t.field("steerAxis", &D::steerAxis)
        .field("throttleAxis", &D::throttleAxis)
        .field("maxSpeed", &D::maxSpeed)
        .field("reverseSpeed", &D::reverseSpeed)
        .field("acceleration", &D::acceleration)
        .field("turnRate", &D::turnRate)
        .field("driver", &D::driver)
        .field("hiddenWhileDriving", &D::hiddenWhileDriving)
        .field("forks", &D::forks)
        .field("carryTag", &D::carryTag)
        .field("tineLength", &D::tineLength)
        .field("palletDepth", &D::palletDepth)
        .field("underDeck", &D::underDeck)
        .field("mouthWidth", &D::mouthWidth)
        .field("mouthAngle", &D::mouthAngle)
        .field("guideRate", &D::guideRate)
        .field("guideTurn", &D::guideTurn);
});

void ForkLiftDriver::start() {
    if (GameObject* d = driver.get()) d->setActive(false);
}

// The wheels turn as fast as the fork-lift goes: its "drive" and "reverse" clips are one turn
// of the wheels a second.
void ForkLiftDriver::showSpeed() {
    auto* a = getComponent<Animator>();
    if (!a) return;
    a->setFloat("Speed", speed_);
    if (ClipPlayer* p = a->player.get() ? a->player.get() : getComponent<ClipPlayer>()) {
        const float turns = std::abs(speed_) / kWheelTurn;
        p->setSpeed("drive", turns);
        p->setSpeed("reverse", turns);
    }
}

void ForkLiftDriver::update() {
    // The HUD brings its controls back when a dialog closes; the fork-lift has its own.
    for (const Ref<GameObject>& o : hiddenWhileDriving)
        if (GameObject* g = o.get(); g && g->activeSelf()) g->setActive(false);

    const float dt = static_cast<float>(Time::deltaTime());
    if (dt <= 0) return;
    const float throttle = std::clamp(Input::getAxis(throttleAxis), -1.0f, 1.0f);
    const float steer = std::clamp(Input::getAxis(steerAxis), -1.0f, 1.0f);
    const float target = throttle >= 0 ? throttle * maxSpeed : throttle * reverseSpeed;
    speed_ = approach(speed_, target, acceleration * dt);
    showSpeed();
    if (speed_ == 0) return;

    const float grip = maxSpeed > 0 ? std::clamp(speed_ / maxSpeed, -1.0f, 1.0f) : 0.0f;
    const glm::quat turn = Transform::quatFromEuler({0, steer * turnRate * grip * dt, 0});
    const glm::quat rotation = glm::normalize(transform().rotation() * turn);
    glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
    forward.y = 0;
    const glm::vec3 from = transform().position();
    const glm::quat fromRotation = transform().rotation();
    const glm::vec3 position = from + glm::normalize(forward) * speed_ * dt;
    // A kinematic body goes through anything: it stops at solid things instead.
    if (blockedAt(position, rotation) && !blockedAt(from, fromRotation)) {
        speed_ = 0;
        return;
    }
    carryLoads(from, fromRotation, position, rotation);
    if (speed_ > 0) guidePallets(position, rotation, speed_ * dt);
    if (Rigidbody* body = getComponent<Rigidbody>(); body && body->isKinematic && body->inWorld()) {
        body->movePosition(position);
        body->moveRotation(rotation);
    } else {
        transform().setPositionAndRotation(position, rotation);
    }
}

bool ForkLiftDriver::blockedAt(const glm::vec3& position, const glm::quat& rotation) const {
    const BoxCollider* box = getComponent<BoxCollider>();
    if (!box || !box->enabled()) return false;
    // The box as a capsule along its length, a little inside it so touching is not standing in.
    const glm::vec3 half = box->size.get() * 0.5f;
    const float radius = std::max(0.05f, std::min(half.x, half.y) - 0.02f);
    const float reach = std::max(0.0f, half.z - radius);
    const glm::vec3 c = position + rotation * box->center;
    const glm::vec3 along = rotation * glm::vec3(0, 0, reach);
    for (Collider* other : Physics::overlapCapsule(c - along, c + along, radius)) {
        if (!other || other->isTrigger || &other->gameObject() == &gameObject() || other->transform().isChildOf(transform())) continue;
        if (const Rigidbody* b = other->attachedRigidbody(); b && !b->isKinematic) continue;
        return true;
    }
    return false;
}

void ForkLiftDriver::carryLoads(const glm::vec3& from, const glm::quat& fromRotation, const glm::vec3& to, const glm::quat& toRotation) {
    GameObject* f = forks.get();
    if (!f || carryTag.empty()) return;
    const glm::quat toLocal = glm::inverse(fromRotation);
    const glm::vec3 forksLocal = toLocal * (f->transform().position() - from);
    std::vector<Carried> still;
    for (GameObject* load : GameObject::findGameObjectsWithTag(carryTag)) {
        Rigidbody* body = load->getComponent<Rigidbody>();
        if (!body || body->isKinematic) continue;
        // On the tines (ahead of the mast, within their width) and lifted off the ground.
        glm::vec3 local = toLocal * (load->transform().position() - from);
        glm::quat rotation = toLocal * load->transform().rotation();
        const bool onTines = std::abs(local.x - forksLocal.x) < 0.7f && local.z > forksLocal.z - 0.2f &&
                             local.z < forksLocal.z + 1.6f && local.y > forksLocal.y - 0.3f && local.y < forksLocal.y + 0.4f;
        if (!onTines || local.y < 0.05f) continue;
        // The height is the forks' and the physics' doing; along and across it keeps its place.
        const float over = local.y - forksLocal.y;
        auto kept = std::find_if(carried_.begin(), carried_.end(), [&](const Carried& c) { return c.load == load; });
        Carried c = kept != carried_.end() ? *kept : Carried{load, local, rotation, over, true};
        // Higher over the forks than it rested, it stands on something else; the forks coming
        // back up under it take it again.
        if (c.held && over - c.rest > 0.02f) c.held = false;
        else if (!c.held && over - c.rest < 0.005f) c = {load, local, rotation, c.rest, true};
        still.push_back(c);
        if (!c.held) continue;
        local = {c.local.x, local.y, c.local.z};
        rotation = c.rotation;
        load->transform().setPositionAndRotation(to + toRotation * local, glm::normalize(toRotation * rotation));
        // The move is the carrying; no sideways speed of its own left to slide it off.
        body->setVelocity({0.0f, std::min(body->velocity().y, 0.0f), 0.0f});
        body->setAngularVelocity(glm::vec3(0.0f));
    }
    carried_ = std::move(still);
}

void ForkLiftDriver::guidePallets(const glm::vec3& position, const glm::quat& rotation, float advance) {
    GameObject* f = forks.get();
    if (!f || carryTag.empty() || advance <= 0) return;
    const glm::quat toLocal = glm::inverse(rotation);
    // The forks keep their place on the truck, so their pose after this frame's move is known.
    const glm::vec3 forksLocal = toLocal * (f->transform().position() - transform().position());
    const float tips = forksLocal.z + tineLength;
    for (GameObject* load : GameObject::findGameObjectsWithTag(carryTag)) {
        Rigidbody* body = load->getComponent<Rigidbody>();
        if (!body || body->isKinematic) continue;
        const glm::vec3 local = toLocal * (load->transform().position() - position);
        // Standing on the ground (a lifted load is carried, not guided), the tines under its deck.
        if (local.y >= 0.05f || forksLocal.y - local.y > underDeck || local.y - forksLocal.y > 0.1f) continue;
        const float sideways = local.x - forksLocal.x;
        if (std::abs(sideways) > mouthWidth) continue;
        // The tips at the near mouth (a little ahead of it counts) and not yet out of the far one.
        const float depth = tips - (local.z - palletDepth * 0.5f);
        if (depth < -0.1f || depth > tineLength + palletDepth) continue;
        // Either end of the pallet takes the tines.
        const glm::vec3 along = toLocal * load->transform().rotation() * glm::vec3(0, 0, 1);
        float angle = glm::degrees(std::atan2(along.x, along.z));
        if (angle > 90) angle -= 180;
        if (angle < -90) angle += 180;
        if (std::abs(angle) > mouthAngle) continue;

        const float slide = std::clamp(-sideways, -guideRate * advance, guideRate * advance);
        const float turn = std::clamp(-angle, -guideTurn * advance, guideTurn * advance);
        if (slide == 0 && turn == 0) continue;
        const glm::vec3 moved = position + rotation * (local + glm::vec3(slide, 0, 0));
        const glm::quat turned = glm::normalize(Transform::quatFromEuler({0, turn, 0}) * load->transform().rotation());
        load->transform().setPositionAndRotation(moved, turned);
        // The slide is the mouth's doing; keep no sideways speed that would carry it further.
        const glm::vec3 side = rotation * glm::vec3(1, 0, 0);
        const glm::vec3 v = body->velocity();
        body->setVelocity(v - side * glm::dot(v, side));
    }
}

} // namespace iw::game

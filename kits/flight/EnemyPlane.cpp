/*
 * Steers by stick input alone: each update picks a wanted direction, raises it when the plane is
 * too low, turns it into the plane's own axes and feeds the result to the FlightModel, which does
 * the moving in its fixed step. Firing comes after steering and needs a target.
 */
#include "kits/flight/EnemyPlane.h"
#include "kits/flight/FlightModel.h"
#include "kits/flight/WeaponController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace iw::kits {

static const auto reg = registerComponent<EnemyPlane>("EnemyPlane", [](TypeBuilder<EnemyPlane>& t) {
    t.field("battleCenter", &EnemyPlane::battleCenter)
        .field("targetTag", &EnemyPlane::targetTag)
        .field("orbitRadius", &EnemyPlane::orbitRadius)
        .field("engageRange", &EnemyPlane::engageRange)
        .field("fireRange", &EnemyPlane::fireRange)
        .field("fireAngle", &EnemyPlane::fireAngle)
        .field("floorBand", &EnemyPlane::floorBand)
        .field("steerGain", &EnemyPlane::steerGain);
});

void EnemyPlane::awake() {
    model_ = getComponent<FlightModel>();
    weapons_ = getComponent<WeaponController>();
}

GameObject* EnemyPlane::center() const {
    if (GameObject* c = battleCenter.get()) return c;
    return GameObject::find("BattleCenter");
}

// The marker belongs to the game; its flag is read through the scene data's field table.
bool EnemyPlane::fixedFloor() const {
    GameObject* c = center();
    Component* marker = c ? c->getComponent(std::string_view("BattleCenter")) : nullptr;
    // Each missing link, from the marker to a value that is not a boolean, leaves the floor on.
    if (!marker || !marker->typeInfo()) return true;
    const FieldInfo* f = marker->typeInfo()->findField("FixedFloor");
    if (!f) return true;
    const json v = f->write(*marker);
    return v.is_boolean() ? v.get<bool>() : true;
}

GameObject* EnemyPlane::findTarget() const {
    const glm::vec3 at = transform().position();
    GameObject* best = nullptr;
    // Starting at engageRange makes this both the range limit and the nearest distance so far.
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

void EnemyPlane::update() {
    FlightModel* model = model_.get();
    // A wreck or a switched-off model gets no input, and its guns stay silent too.
    if (!model || model->crashed() || !model->isActiveAndEnabled()) return;
    const Transform& tf = transform();
    const glm::vec3 at = tf.position();
    GameObject* c = center();
    const glm::vec3 middle = c ? c->transform().position() : at;

    glm::vec3 want;
    GameObject* target = holdOff_ ? nullptr : findTarget();
    if (target) {
        want = target->transform().position() - at;
    } else {
        // Circle the centre clockwise seen from above, drifting back onto the orbit.
        glm::vec3 out = at - middle;
        out.y = 0.0f;
        // Above the centre, or with no centre at all, there is no outward direction, so the nose
        // stands in for it.
        if (glm::length(out) < 1.0f) out = tf.forward();
        out = glm::normalize(out);
        const glm::vec3 along(out.z, 0.0f, -out.x);
        // At 240 m with an orbitRadius of 160 the drift is 0.5 and the path bends inward; inside
        // the orbit it is negative and bends outward.
        const float drift = std::clamp((glm::length(glm::vec2(at.x - middle.x, at.z - middle.z)) - orbitRadius) / orbitRadius, -1.0f, 1.0f);
        want = along - out * drift;
        // Ten metres below the centre asks for a climb of 0.25; the limit of 0.4 is reached at 16
        // m.
        want.y = std::clamp((middle.y - at.y) / 40.0f, -0.4f, 0.4f);
    }
    if (glm::length(want) < 1e-3f) want = tf.forward();
    want = glm::normalize(want);
    // Applied after the choice of direction, so it also overrides a dive after a low target.
    if (c && fixedFloor() && at.y < middle.y - floorBand) want.y = std::max(want.y, 0.5f);
    heading_ = glm::normalize(want);

    const glm::vec3 local = glm::inverse(tf.rotation()) * heading_;
    // With steerGain 2.5 the stick is full once the sideways part reaches 0.4, about 24 degrees
    // off the nose.
    const float side = std::clamp(local.x * steerGain, -1.0f, 1.0f);
    // Positive pitch input lowers the nose, so a target above asks for a negative one.
    const float pitch = std::clamp(-local.y * steerGain, -1.0f, 1.0f);
    // For a heading behind the plane at roughly its own height, local.y is close to zero and says
    // little, so the nose is held half up instead.
    model->Move(side, local.z < 0.0f && std::abs(local.y) < 0.3f ? -0.5f : pitch);
    model->Turn(side);

    WeaponController* w = weapons_.get();
    if (w && target) {
        const glm::vec3 to = target->transform().position() - at;
        const float d = glm::length(to);
        // Comparing cosines avoids an arccosine: 8 degrees means a dot product of at least about
        // 0.990. The 1e-3 test must come before the division by d.
        if (d <= fireRange && d > 1e-3f && glm::dot(to / d, tf.forward()) >= std::cos(glm::radians(fireAngle))) w->fireBullet();
    }
}

} // namespace iw::kits

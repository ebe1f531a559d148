/*
 * Launches meteors on a clock, moves each along a straight line and swaps it for an impact where
 * it ends. launch() fixes both ends of the path at the start, update() advances every flight, and
 * land() handles the arrival. Once all are launched and none is in flight, the object schedules
 * its own destruction.
 */
#include "kits/effects/MeteorSwarm.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace iw::kits {

static const auto reg = registerComponent<MeteorSwarm>("MeteorSwarm", [](TypeBuilder<MeteorSwarm>& t) {
    t.field("sourcePoint", &MeteorSwarm::sourcePoint)
        .field("meteorTemplate", &MeteorSwarm::meteorTemplate)
        .field("impactTemplate", &MeteorSwarm::impactTemplate)
        .field("count", &MeteorSwarm::count)
        .field("interval", &MeteorSwarm::interval)
        .field("fallTime", &MeteorSwarm::fallTime)
        .field("spread", &MeteorSwarm::spread)
        .field("drift", &MeteorSwarm::drift)
        .field("impactLifetime", &MeteorSwarm::impactLifetime)
        .field("afterglow", &MeteorSwarm::afterglow)
        .field("onImpact", &MeteorSwarm::onImpact);
});

void MeteorSwarm::update() {
    if (done_) return;
    const float dt = Time::deltaTime();
    // Meteor n is due at n times interval, so the first goes on the first update. A long frame
    // catches up: at 0.4 s apart, a clock of 1.0 releases meteors 0, 1 and 2.
    clock_ += dt;
    while (launched_ < count && clock_ >= interval * static_cast<float>(launched_)) launch();

    for (Meteor& m : falling_) {
        if (!m.body) continue;
        // t is the share of the path covered: 0.15 s of a 1.5 s fall adds 0.1. A fallTime of zero
        // or less lands it on this update.
        m.t = fallTime > 0.0f ? std::min(1.0f, m.t + dt / fallTime) : 1.0f;
        m.body->transform().setPosition(m.from + (m.to - m.from) * m.t);
        if (m.t >= 1.0f) land(m);
    }
    // Drops the ones that landed, whose reference land() cleared, and those whose body was removed
    // by something else; the latter leave no impact.
    std::erase_if(falling_, [](const Meteor& m) { return !m.body; });

    if (launched_ >= count && falling_.empty()) {
        // The object lives on for afterglow seconds and keeps updating, so done_ stops the
        // destruction being scheduled again.
        done_ = true;
        gameObject().scene().destroy(&gameObject(), afterglow);
    }
}

void MeteorSwarm::launch() {
    // Counted before anything can fail, so the loop in update() ends even when no body can be
    // made.
    ++launched_;
    const float a = Random::range(0.0f, 6.2831853f);
    // The square root spreads the points evenly over the disc. Without it they would crowd the
    // middle: a draw of 0.25 gives half of spread, and that inner circle is a quarter of the area.
    const float r = std::sqrt(Random::range(0.0f, 1.0f)) * spread;
    const glm::vec3 above = sourcePoint + glm::vec3(std::cos(a) * r, 0.0f, std::sin(a) * r);
    // Lands on whatever is below: the street, a roof or a car.
    RaycastHit hit;
    const glm::vec3 ground = Physics::raycast(above, glm::vec3(0, -1, 0), 1000.0f, hit) ? hit.point
                                                                                       : glm::vec3(above.x, 0.0f, above.z);
    Meteor m;
    // Only the start is shifted by drift; the landing point stays straight below the spot drawn.
    m.from = above + drift;
    m.to = ground;
    if (GameObject* original = meteorTemplate.get()) {
        const glm::vec3 d = m.to - m.from;
        const glm::quat facing = glm::length(d) > 1e-3f ? glm::quatLookAtLH(glm::normalize(d), glm::vec3(0, 1, 0)) : glm::quat(1, 0, 0, 0);
        if (GameObject* body = gameObject().scene().instantiate(*original, m.from, facing, &gameObject())) {
            body->setActive(true);
            m.body = body;
        }
    }
    if (m.body) falling_.push_back(m);
    else {
        // With no body to watch, the impact comes at once, so the count and onImpact still add up
        // to one per meteor.
        land(m);
    }
}

void MeteorSwarm::land(Meteor& m) {
    ++impacts_;
    if (GameObject* original = impactTemplate.get())
        if (GameObject* blast = gameObject().scene().instantiate(*original, m.to, glm::quat(1, 0, 0, 0), &gameObject())) {
            blast->setActive(true);
            gameObject().scene().destroy(blast, impactLifetime);
        }
    if (GameObject* body = m.body.get()) gameObject().scene().destroy(body);
    m.body = Ref<GameObject>();
    onImpact.invoke();
}

} // namespace iw::kits

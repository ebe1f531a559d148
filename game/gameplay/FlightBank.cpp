/*
 * Measures how far the heading turned since the last frame and rolls the model in proportion while
 * the hero is flying. The bank eases toward its goal, and toward level on foot. The pose is
 * rebuilt each frame from the one stored in start, so rounding errors do not pile up.
 */
#include "game/gameplay/FlightBank.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "kits/locomotion/HeroCtrl.h"

#include <algorithm>
#include <cmath>

namespace iw::game {

static const auto reg = registerComponent<FlightBank>("FlightBank", [](TypeBuilder<FlightBank>& t) {
    t.field("hero", &FlightBank::hero)
        .field("model", &FlightBank::model)
        .field("degreesPerTurn", &FlightBank::degreesPerTurn)
        .field("maxBank", &FlightBank::maxBank)
        .field("response", &FlightBank::response)
        .field("pivotHeight", &FlightBank::pivotHeight);
});

float FlightBank::heading() const {
    const glm::vec3 f = transform().rotation() * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}

void FlightBank::start() {
    if (!hero) hero = getComponent<kits::HeroCtrl>();
    if (GameObject* m = model.get()) {
        base_ = m->transform().localRotation();
        basePosition_ = m->transform().localPosition();
    }
    lastHeading_ = heading();
}

void FlightBank::update() {
    const float dt = Time::deltaTime();
    // With time stopped the turn rate below would divide by zero.
    if (dt <= 0.0f) return;
    const float now = heading();
    // Takes the short way round the circle: from 179 to -179 degrees the raw difference is -358,
    // which becomes 2.
    const float turned = std::fmod(now - lastHeading_ + 540.0f, 360.0f) - 180.0f;
    lastHeading_ = now;
    const kits::HeroCtrl* h = hero.get();
    const bool flying = h && h->PlayerState();
    // Turning right (the heading grows) dips the right side.
    const float wanted = flying ? std::clamp(-turned / dt * degreesPerTurn, -maxBank, maxBank) : 0.0f;
    // The exponential keeps the easing independent of the frame rate; at response 5 a 0.02 s frame
    // closes about 9.5% of the gap.
    bank_ += (wanted - bank_) * (1.0f - std::exp(-response * dt));
    if (std::abs(bank_) < 1e-3f && !flying) bank_ = 0.0f;
    if (GameObject* m = model.get()) {
        const glm::quat roll = glm::angleAxis(glm::radians(bank_), glm::vec3(0, 0, 1));
        const glm::vec3 pivot(0.0f, pivotHeight, 0.0f);
        m->transform().setLocalRotation(base_ * roll);
        // Shifts the model by as much as the roll moved the pivot, so that point stays still while
        // the rest swings around it.
        m->transform().setLocalPosition(basePosition_ + base_ * (pivot - roll * pivot));
    }
}

} // namespace iw::game

/*
 * Turns the propeller a little each frame at an idle rate plus a share of the flight model's
 * forward speed, and passes the calibration value on to that model.
 */
#include "kits/flight/AircraftPropeller.h"
#include "kits/flight/FlightModel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

#include <glm/gtc/quaternion.hpp>

namespace iw::kits {

static const auto reg = registerComponent<AircraftPropeller>("AircraftPropeller", [](TypeBuilder<AircraftPropeller>& t) {
    t.field("flightModel", &AircraftPropeller::flightModel)
        .field("spinPerSpeed", &AircraftPropeller::spinPerSpeed)
        .field("idleSpin", &AircraftPropeller::idleSpin)
        .op("SetInitialAccelValue", &AircraftPropeller::SetInitialAccelValue);
});

void AircraftPropeller::awake() {
    if (!flightModel) flightModel = getComponentInParent<FlightModel>();
}

void AircraftPropeller::SetInitialAccelValue(float value) {
    if (FlightModel* f = flightModel.get()) f->SetInitialAccelValue(value);
}

void AircraftPropeller::update() {
    const FlightModel* f = flightModel.get();
    // At the defaults and 40 m/s this is 600 + 40 * 40 = 2200 degrees per second; without a flight
    // model only the idle spin is left.
    const float rate = idleSpin + (f ? f->forwardSpeed() * spinPerSpeed : 0.0f);
    const glm::quat spin = glm::angleAxis(glm::radians(rate * Time::deltaTime()), glm::vec3(0, 0, 1));
    // Multiplied on the right, the step turns about the propeller's own Z axis, however it is
    // mounted.
    transform().setLocalRotation(transform().localRotation() * spin);
}

} // namespace iw::kits

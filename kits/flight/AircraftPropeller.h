#pragma once
#include "engine/core/Component.h"

namespace iw::kits {

class FlightModel;

// The aircraft's propeller, on an object of that name below the aircraft: it spins with the
// forward speed, and it is where the tilt calibration sends "SetInitialAccelValue", which it
// hands to the flight model above it.
class AircraftPropeller : public Component {
public:
    Ref<FlightModel> flightModel; // the nearest one above when not set
    float spinPerSpeed = 40.0f;    // degrees per second per m/s
    float idleSpin = 600.0f;       // degrees per second at rest

    void SetInitialAccelValue(float value);

protected:
    void awake() override;
    void update() override;
};

} // namespace iw::kits

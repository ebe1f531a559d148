#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace iw::game {

// The rooftop fire: after the opening shot the scene's parked fire engine and ambulance give
// way to the live ones, the people in the street appear and the worker's pick-up point shows.
class RoofTopFireHandler : public Component {
public:
    using ShowObjective = Event<>;
    static inline ShowObjective ShowLevelObjective;

    Ref<GameObject> pickingPoint;
    Ref<GameObject> cutSceneCam;
    Ref<GameObject> dummyAmbulance;
    Ref<GameObject> dummyFireCar;
    Ref<GameObject> realAmbulance;
    Ref<GameObject> realFireCar;
    Ref<GameObject> characters;
    float delay = 0.0f;

protected:
    void start() override;

private:
    Routine scene();
};

} // namespace iw::game

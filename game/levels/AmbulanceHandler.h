#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace iw {
class PathFollower;
}

namespace iw::game {

// Opening scene: the ambulance coughs to a stop on its way. Then the patient and the driver
// stand by the parked ambulance, the pick-up spot appears and the objective is shown again.
class AmbulanceHandler : public Component {
public:
    using ShowObjective = Event<>;
    static inline ShowObjective ShowLevelObjective;

    Ref<GameObject> patient;
    Ref<GameObject> ambulanceDriver;
    Ref<GameObject> cutSceneCam;
    Ref<GameObject> pickingSpot;
    Ref<GameObject> dummyAmbulance;
    Ref<PathFollower> ambulance;

protected:
    void start() override;

private:
    Routine scene();
};

} // namespace iw::game

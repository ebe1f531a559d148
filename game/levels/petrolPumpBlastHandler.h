#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace iw::game {

// The petrol pump's opening: the pump blows up, the car beside it is wrecked, and five seconds
// later the driver's pick-up point shows and the objective is announced.
class petrolPumpBlastHandler : public Component {
public:
    using ShowObjective = Event<>;
    static inline ShowObjective ShowLevelObjective;

    Ref<GameObject> explosionParticles;
    Ref<GameObject> repairedCar;
    Ref<GameObject> damagedCar;
    Ref<GameObject> pickingSpot;
    Ref<GameObject> cutSceneCam;

protected:
    void start() override;

private:
    Routine blast();
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace iw::game {

// Opening scene: a slow car pulls out in front of a fast one. After the crash the wreck and the
// dying driver replace the two cars and the objective is shown again.
class AccidentHandler : public Component {
public:
    using ShowObjective = Event<>;
    static inline ShowObjective ShowLevelObjective;

    Ref<GameObject> fastCar;
    Ref<GameObject> slowCar; // moves on its PathFollower
    Ref<GameObject> hitParticle;
    Ref<GameObject> dyingPerson;
    Ref<GameObject> damagedCar;
    Ref<GameObject> cutSceneCam;
    Ref<GameObject> dummySpot;
    float timeDelay = 0.0f; // before the slow car sets off
    float timeOfHit = 0.0f; // from the slow car setting off to the crash

protected:
    void onEnable() override;

private:
    Routine scene();
};

} // namespace iw::game

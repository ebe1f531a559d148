#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

#include <vector>

namespace iw {
class Animator;
class ClipPlayer;
class PathFollower;
} // namespace iw

namespace iw::game {

// Opening scene: a pedestrian walks into the road and is hit by a car. When it is over the
// cut-scene camera goes, the injured person and the pick-up spot appear and the objective is
// shown again.
class PersonHitHandler : public Component {
public:
    using ShowObjective = Event<>;
    static inline ShowObjective ShowLevelObjective;

    Ref<GameObject> walkingPerson;
    Ref<GameObject> pickingSpot;
    Ref<GameObject> cutSceneCam;
    std::vector<Ref<ClipPlayer>> wheelAnims;
    float hitDelay = 0.0f;
    float walkingDelay = 0.0f;
    Ref<Animator> walk;                  // taken from walkingPerson at start
    Ref<PathFollower> walkingPersonMovement; // taken from walkingPerson at start
    Ref<GameObject> realInjuredPerson;
    Ref<GameObject> trafficCar;

protected:
    void awake() override;
    void start() override;

private:
    Routine scene();
};

} // namespace iw::game

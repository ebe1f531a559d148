#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace iw::game {

// The person to pick up: a trigger the robot walks, flies or rides a vehicle into. The first entry makes the
// drop point appear, takes the person off the ground and the marker off the map, and tells the
// gameplay manager to stand the robot at the pick-up point.
class PickUpHandler : public Component {
public:
    using PickUpPerson = Event<>;
    static inline PickUpPerson OnPickingPosition;

    Ref<GameObject> finalSpot;
    Ref<GameObject> mapPoint;
    bool once = false;

protected:
    void onTriggerEnter(Collider& other) override;
};

} // namespace iw::game

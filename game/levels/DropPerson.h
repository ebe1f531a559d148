#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace iw::game {

// An intermediate drop point: the first entry of the robot takes the person model and the map
// marker away and reports it. Completing the level is the final spot's business.
class DropPerson : public Component {
public:
    using DropThePerson = Event<>;
    static inline DropThePerson OnDropingPosition;

    Ref<GameObject> mapPoint;
    bool once = false;

protected:
    void onTriggerEnter(Collider& other) override;
};

} // namespace iw::game

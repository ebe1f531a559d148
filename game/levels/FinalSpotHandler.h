#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace iw::game {

// Where the level ends: the robot on foot or a vehicle entering it completes the level two
// seconds later, once per attempt.
class FinalSpotHandler : public Component {
public:
    using LevelComplete = Event<>;
    static inline LevelComplete LevelCompleteHandler;

    bool once = false;

protected:
    void onTriggerEnter(Collider& other) override;

private:
    Routine complete();
};

} // namespace iw::game

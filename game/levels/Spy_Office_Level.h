#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace iw::game {

// The spy pigeon's goal: every fly-in asks for the level's end a second later. The
// level-complete dialog acts on the first request only, so repeats are harmless.
class Spy_Office_Level : public Component {
public:
    using LevelComplete = Event<>;
    static inline LevelComplete LevelCompleteHandler;

protected:
    void onTriggerEnter(Collider& other) override;

private:
    Routine completeLevel();
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace iw::game {

// Completes the level a second after both watched objects are off. An object that has been
// destroyed, or was never given, counts as off, so a target removed when it dies still ends
// the level and one watched object is enough.
class level_complete : public Component {
public:
    using LevelComplete = Event<>;
    static inline LevelComplete LevelCompleteHandler;

    Ref<GameObject> obj_1;
    Ref<GameObject> obj_2;

protected:
    void update() override;

private:
    Routine completeAfter(float delay);
};

} // namespace iw::game

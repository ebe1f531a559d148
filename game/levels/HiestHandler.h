#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace iw::game {

// The bank heist: the objective and the robbers come at once; the hostage's pick-up point is
// shown by a scene binding (once the robbers are down).
class HiestHandler : public Component {
public:
    using ShowObjective = Event<>;
    static inline ShowObjective ShowLevelObjective;

    Ref<GameObject> realCriminals;
    Ref<GameObject> pickingPosition;

    void ShowPickingPosition();

protected:
    void onEnable() override;
};

} // namespace iw::game

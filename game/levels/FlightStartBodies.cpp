/*
 * Switches the listed bodies on or off in awake() by the current level.
 */
#include "game/levels/FlightStartBodies.h"
#include "game/core/GameConstants.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>

namespace iw::game {

static const auto reg = registerComponent<FlightStartBodies>("FlightStartBodies", [](TypeBuilder<FlightStartBodies>& t) {
    t.field("bodies", &FlightStartBodies::bodies).field("levels", &FlightStartBodies::levels);
});

void FlightStartBodies::awake() {
    // Gathered before anything is switched: in a single pass at level 3, a body listed for levels
    // 3 and 5 would be turned off again by its second entry.
    std::vector<GameObject*> wanted;
    for (size_t i = 0; i < bodies.size() && i < levels.size(); ++i)
        if (levels[i] == GameConstants::currentLevel)
            if (GameObject* b = bodies[i].get()) wanted.push_back(b);
    for (const Ref<GameObject>& r : bodies)
        if (GameObject* b = r.get()) b->setActive(std::find(wanted.begin(), wanted.end(), b) != wanted.end());
}

} // namespace iw::game

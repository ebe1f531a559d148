#pragma once
#include "engine/core/Component.h"

#include <cstdint>

namespace iw::game {

// Swaps the person lying on the ground for the one in the robot's arms. The numbers in the
// field names are the designers' own labels, not level numbers; SwitchPersons maps levels to
// them. Called from scene bindings and clip events only.
class PersonSwitchingHandler : public Component {
public:
    Ref<GameObject> level1LyingPerson;
    Ref<GameObject> level1PersonInHand;
    Ref<GameObject> level2LyingPerson;
    Ref<GameObject> level2PersonInHand;
    Ref<GameObject> level3LyingPerson;
    Ref<GameObject> level3PersonInHand;
    Ref<GameObject> level4LyingPerson;
    Ref<GameObject> level4PersonInHand;
    Ref<GameObject> level5LyingPerson;
    Ref<GameObject> level5PersonInHand;
    Ref<GameObject> level6LyingPerson;
    Ref<GameObject> level6PersonInHand;
    Ref<GameObject> level8LyingPerson;
    Ref<GameObject> level8PersonInHand;
    Ref<GameObject> level9LyingPerson;
    Ref<GameObject> level9PersonInHand;
    Ref<GameObject> level13LyingPerson;
    Ref<GameObject> level13PersonInHand;
    Ref<GameObject> level14LyingPerson1;
    Ref<GameObject> level14LyingPerson2;
    Ref<GameObject> level14PersonInHand;
    Ref<GameObject> level15LyingPerson1;
    Ref<GameObject> level15LyingPerson2;
    Ref<GameObject> level15PersonInHand;
    Ref<GameObject> level16LyingPerson1;
    Ref<GameObject> level16LyingPerson2;
    Ref<GameObject> level16PersonInHand;
    int32_t currentLevel = 0;

    void SwitchPersons();
    void HidePersonInHand();
};

} // namespace iw::game

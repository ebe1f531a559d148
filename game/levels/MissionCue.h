#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"

#include <vector>

namespace iw::game {

// Glue between a mission's parts, once per level attempt: `onDone` is called when every enemy
// of `enemies` (or their children's, for a group) is down, or, with `enemies` empty, when the
// player first enters this object's trigger. `show` objects are switched on and
// `hide` objects off at the same time.
class MissionCue : public Component {
public:
    std::vector<Ref<GameObject>> enemies;
    std::vector<Ref<GameObject>> show;
    std::vector<Ref<GameObject>> hide;
    Binding onDone;
    bool done = false;

    bool enemiesDown() const;

protected:
    void update() override;
    void onTriggerEnter(Collider& other) override;

private:
    void fire();
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw::kits {

// The reaction of an object to its own destruction; a damage intake calls it once, when its
// hit points run out, before the object is removed.
class OnDeathHook : public Component {
public:
    // `killer` dealt the final hit; null when nothing did (a crash).
    virtual void OnDead(GameObject* killer) = 0;
};

} // namespace iw::kits

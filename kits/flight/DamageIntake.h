#pragma once
#include "engine/core/Component.h"

namespace iw::kits {

// What the flight kit's projectiles and crashes hit: a component on the target (or one of its
// parents) that takes the damage. The game decides what hit points and death mean.
class DamageIntake : public Component {
public:
    // `killer` is the object that dealt the damage; null for crashes and other accidents.
    virtual void ApplyDamage(float damage, GameObject* killer) = 0;

    // The intake on `o` or its nearest parent that has one.
    static DamageIntake* of(GameObject& o);
};

} // namespace iw::kits

/*
 * Looks up an object's damage taker, treating an inactive one as absent.
 */
#include "kits/flight/DamageIntake.h"

namespace iw::kits {

DamageIntake* DamageIntake::of(GameObject& o) {
    DamageIntake* d = o.getComponentInParent<DamageIntake>();
    return d && d->isActiveAndEnabled() ? d : nullptr;
}

} // namespace iw::kits

/*
 * Asks the scene on waking to destroy its object with a delay of `after`, so no countdown is kept
 * here.
 */
#include "kits/flight/SelfDestruct.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace iw::kits {

static const auto reg = registerComponent<SelfDestruct>("SelfDestruct", [](TypeBuilder<SelfDestruct>& t) {
    t.field("after", &SelfDestruct::after);
});

void SelfDestruct::awake() { gameObject().scene().destroy(&gameObject(), after); }

} // namespace iw::kits

/*
 * Enables the referenced box collider on entry, whatever the other collider's tag; repeated
 * entries change nothing more, and an unset reference is skipped.
 */
#include "game/levels/EdgeClimbTriggerActivate.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"

namespace iw::game {

static const auto reg = registerComponent<EdgeClimbTriggerActivate>("EdgeClimbTriggerActivate", [](TypeBuilder<EdgeClimbTriggerActivate>& t) {
    t.field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
});

void EdgeClimbTriggerActivate::onTriggerEnter(Collider&) {
    if (BoxCollider* c = triggerToActivate.get()) c->setEnabled(true);
}

} // namespace iw::game

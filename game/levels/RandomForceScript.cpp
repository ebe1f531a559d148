/*
 * Applies a force of 100 on each update along this object's current forward axis, to whichever
 * body is linked, or none if unset.
 */
#include "game/levels/RandomForceScript.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"

namespace iw::game {

static const auto reg = registerComponent<RandomForceScript>("RandomForceScript", [](TypeBuilder<RandomForceScript>& t) {
    t.field("rb", &RandomForceScript::rb);
});

void RandomForceScript::update() {
    if (Rigidbody* body = rb.get()) body->addForce(transform().forward() * kForce, ForceMode::Force);
}

} // namespace iw::game

/*
 * Makes a repeating spawner out of a stay trigger, with isFiringMeteor as the latch:
 * onTriggerStay() sets it after a spawn and rearm() clears it when the wait ends.
 */
#include "game/levels/spwanMeteor.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "kits/effects/MeteorSwarm.h"

namespace iw::game {

static const auto reg = registerComponent<spwanMeteor>("spwanMeteor", [](TypeBuilder<spwanMeteor>& t) {
    t.field("meteor", &spwanMeteor::meteor)
        .field("spawnPoint", &spwanMeteor::spawnPoint)
        .field("isFiringMeteor", &spwanMeteor::isFiringMeteor);
});

void spwanMeteor::onTriggerStay(Collider& other) {
    if (isFiringMeteor || !other.gameObject().compareTag("Player")) return;
    GameObject* original = meteor.get();
    GameObject* point = spawnPoint.get();
    // Returns before the latch is set, so a missing template or spawn point costs no wait and the
    // next stay call tries again.
    if (!original || !point) return;
    const glm::vec3 at = point->transform().position();
    // Written on the template before it is instantiated, so the copy carries the spawn position.
    if (auto* swarm = original->getComponent<kits::MeteorSwarm>()) swarm->sourcePoint = at;
    if (GameObject* shower = gameObject().scene().instantiate(*original, at, glm::quat(1, 0, 0, 0))) shower->setActive(true);
    isFiringMeteor = true;
    startCoroutine(rearm());
}

Routine spwanMeteor::rearm() {
    co_await WaitForSeconds(kRearmSeconds);
    isFiringMeteor = false;
}

} // namespace iw::game

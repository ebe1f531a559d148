/*
 * Fires a one-time scene change, by one of two triggers. With enemies listed, update polls until
 * they are all down; with an empty list, a Player entering the trigger does it.
 */
#include "game/levels/MissionCue.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "kits/enemy/EnemyDamage.h"

namespace iw::game {

static const auto reg = registerComponent<MissionCue>("MissionCue", [](TypeBuilder<MissionCue>& t) {
    t.field("enemies", &MissionCue::enemies)
        .field("show", &MissionCue::show)
        .field("hide", &MissionCue::hide)
        .field("onDone", &MissionCue::onDone)
        .field("done", &MissionCue::done);
});

namespace {
// An enemy is down when its damage says so; a group when each one under it is.
bool down(GameObject& o) {
    // An object's own EnemyDamage decides alone, without a look at its children. A childless
    // object without one counts as down, so props in a group do not hold it up.
    if (auto* damage = o.getComponent<kits::EnemyDamage>()) return damage->isDead();
    for (Transform* child : o.transform().children())
        if (!down(child->gameObject())) return false;
    return true;
}
} // namespace

bool MissionCue::enemiesDown() const {
    // An empty handle counts as down.
    for (const Ref<GameObject>& r : enemies)
        if (GameObject* o = r.get(); o && !down(*o)) return false;
    return true;
}

void MissionCue::update() {
    if (!done && !enemies.empty() && enemiesDown()) fire();
}

void MissionCue::onTriggerEnter(Collider& other) {
    if (!done && enemies.empty() && other.gameObject().compareTag("Player")) fire();
}

void MissionCue::fire() {
    // Set first, so nothing set off below can fire the cue again. An object in both lists ends up
    // hidden, as hide runs last.
    done = true;
    for (const Ref<GameObject>& o : show)
        if (GameObject* g = o.get()) g->setActive(true);
    for (const Ref<GameObject>& o : hide)
        if (GameObject* g = o.get()) g->setActive(false);
    onDone.invoke();
}

} // namespace iw::game

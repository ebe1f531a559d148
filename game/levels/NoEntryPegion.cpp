#include "game/levels/NoEntryPegion.h"
#include "game/gameplay/GamePlayManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"

namespace iw::game {

static const auto reg = registerComponent<NoEntryPegion>("NoEntryPegion");

void NoEntryPegion::onTriggerEnter(Collider& other) {
    const GameObject& o = other.gameObject();
    log::info("{}", o.name());
    if (!o.compareTag(kZoneTag)) return;
    log::info("in collider");
    if (GamePlayManager* m = GamePlayManager::instance.get()) m->SetAltitudeHeld(false);
}

// Leaving only lifts the block: a button still held has to be pressed again to move.
void NoEntryPegion::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag(kZoneTag)) return;
    if (GamePlayManager* m = GamePlayManager::instance.get()) m->SetAltitudeHeld(true);
}

} // namespace iw::game

/*
 * Handles the claim button and passes the animation's sound calls on to the sound manager, staying
 * silent when there is none. Whether coins are owed is decided by DailyRewardManager::claim(),
 * which clears its due flag before it returns true.
 */
#include "game/menus/DailyAwardHandler.h"
#include "game/core/StoredValues.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/StoredKeys.h"
#include "game/menus/DailyRewardManager.h"
#include "game/ui/SoundManager.h"

namespace iw::game {

static const auto reg = registerComponent<DailyAwardHandler>("DailyAwardHandler", [](TypeBuilder<DailyAwardHandler>& t) {
    t.op("ClaimAwardClicked", &DailyAwardHandler::ClaimAwardClicked)
        .op("playStampSound", &DailyAwardHandler::playStampSound)
        .op("playScrollSound", &DailyAwardHandler::playScrollSound);
});

// Pays only a claim that is due, so the award cannot be collected twice for one day.
void DailyAwardHandler::ClaimAwardClicked() {
    if (SoundManager* s = SoundManager::instance()) s->PlayClaimRewardSound();
    // The first click on a due award adds 50 coins; another gets false and adds nothing.
    if (DailyRewardManager::claim()) {
        addCoins(50);
    }
    // The dialog closes whether or not anything was paid.
    gameObject().setActive(false);
}

void DailyAwardHandler::playStampSound() {
    if (SoundManager* s = SoundManager::instance()) s->PlayStampSound();
}

void DailyAwardHandler::playScrollSound() {
    if (SoundManager* s = SoundManager::instance()) s->PlayScrollSound();
}

} // namespace iw::game

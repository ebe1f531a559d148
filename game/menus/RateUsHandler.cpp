/*
 * Handles the three answers to the rate prompt, each of which closes it by deactivating its own
 * object. Rating and disliking both store RateUs as 1, which MainMenuHandler::rateUsRule reads to
 * stop offering the prompt; putting it off stores nothing, so the prompt can return at a later
 * start.
 */
#include "game/menus/RateUsHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/StoredKeys.h"
#include "game/services/MenuLinks.h"
#include "game/services/AdsUtility.h"
#include "game/ui/SoundManager.h"
#include "kits/ads/AdService.h"

namespace iw::game {

static const auto reg = registerComponent<RateUsHandler>("RateUsHandler", [](TypeBuilder<RateUsHandler>& t) {
    t.op("RateUsClicked", &RateUsHandler::RateUsClicked)
        .op("NotNowClicked", &RateUsHandler::NotNowClicked)
        .op("DislikeClicked", &RateUsHandler::DislikeClicked);
});

namespace {
void click() {
    if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}
} // namespace

void RateUsHandler::RateUsClicked() {
    click();
    KeyValueStore::global().setInt("RateUs", 1);
    openLink(kits::AdService::current().rateUsUrl);
    gameObject().setActive(false);
}

void RateUsHandler::NotNowClicked() {
    click();
    gameObject().setActive(false);
}

void RateUsHandler::DislikeClicked() {
    KeyValueStore::global().setInt("RateUs", 1);
    click();
    // A dislike opens a mail to the support address instead of the rating link.
    AdsUtility::sendFeedbackEmail(kits::AdService::current().supportEmail);
    gameObject().setActive(false);
}

} // namespace iw::game

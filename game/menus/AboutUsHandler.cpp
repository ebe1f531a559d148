#include "game/menus/AboutUsHandler.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/services/MenuLinks.h"
#include "game/ui/SoundManager.h"
#include "kits/ads/AdService.h"

namespace iw::game {

static const auto reg = registerComponent<AboutUsHandler>("AboutUsHandler", [](TypeBuilder<AboutUsHandler>& t) {
    t.op("Fb", &AboutUsHandler::Fb)
        .op("Yt", &AboutUsHandler::Yt)
        .op("Gplus", &AboutUsHandler::Gplus)
        .op("Tw", &AboutUsHandler::Tw)
        .op("MoreAppsButton", &AboutUsHandler::MoreAppsButton)
        .op("PrivacyPolicy", &AboutUsHandler::PrivacyPolicy)
        .op("BackButtonClicked", &AboutUsHandler::BackButtonClicked);
});

namespace {
void click() {
    if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}
void social(size_t i) {
    click();
    openLink(MenuLinks::social[i]);
}
} // namespace

void AboutUsHandler::Fb() { social(0); }
void AboutUsHandler::Yt() { social(1); }
void AboutUsHandler::Gplus() { social(2); }
void AboutUsHandler::Tw() { social(3); }

void AboutUsHandler::MoreAppsButton() {
    click();
    openLink(kits::AdService::current().moreAppsUrl);
}

void AboutUsHandler::PrivacyPolicy() {
    click();
    openLink(MenuLinks::privacyPolicy);
}

// No routing flag: the fresh scene opens the main menu, with its back-to-home advert.
void AboutUsHandler::BackButtonClicked() {
    click();
    if (Engine* e = Engine::instance()) e->loadScene("GamePlay");
}

} // namespace iw::game

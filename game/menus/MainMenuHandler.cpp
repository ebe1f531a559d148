/*
 * Drives the main menu and switches between it and the level selection. On start it decides
 * whether to open the rate prompt, turns the menu music on and hides the native ad; after that it
 * reacts to button ops and polls the back key in update. Opening the level selection deactivates
 * the menu's own object, and BackFromLeveSelection reverses that, so the two must stay mirror
 * images in music, panels and environment.
 */
#include "game/menus/MainMenuHandler.h"
#include "game/core/StoredValues.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "game/core/StoredKeys.h"
#include "game/services/MenuLinks.h"
#include "game/services/AdsUtility.h"
#include "game/ui/SoundManager.h"
#include "kits/ads/AdService.h"

namespace iw::game {

static const auto reg = registerComponent<MainMenuHandler>("MainMenuHandler", [](TypeBuilder<MainMenuHandler>& t) {
    t.field("aboutUsDialogue", &MainMenuHandler::aboutUsDialogue)
        .field("settingsDialogue", &MainMenuHandler::settingsDialogue)
        .field("levelSelection", &MainMenuHandler::levelSelection)
        .field("rateUsDialogue", &MainMenuHandler::rateUsDialogue)
        .field("dummyEnvironment", &MainMenuHandler::dummyEnvironment);
    t.op("PlayButtonClicked", &MainMenuHandler::PlayButtonClicked)
        .op("BackFromLeveSelection", &MainMenuHandler::BackFromLeveSelection)
        .op("SettingsClicked", &MainMenuHandler::SettingsClicked)
        .op("BackFromSettings", &MainMenuHandler::BackFromSettings)
        .op("AboutUsClicked", &MainMenuHandler::AboutUsClicked)
        .op("MoreAppsButton", &MainMenuHandler::MoreAppsButton)
        .op("PrivacyPolicy", &MainMenuHandler::PrivacyPolicy);
});

namespace {
void click() {
    if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}
SoundManager* sound() { return SoundManager::instance(); }
} // namespace

bool MainMenuHandler::rateUsRule() {
    KeyValueStore& store = KeyValueStore::global();
    // The RateUs flag is set to 1 by both RateUsClicked and DislikeClicked in RateUsHandler, which
    // ends the prompts; NotNowClicked leaves it as it was. The counter is tested before it is
    // bumped: a stored 3 or 6 offers the prompt, 4 or 5 does not.
    const bool offer = store.getInt("RateUs", 0) == 0 && store.getInt("RateIt", StoredDefaults::RateIt) % 3 == 0;
    // Bumped on every call, even when no prompt is offered, or the count would stick at a value
    // that never offers one.
    bumpCounter("RateIt", StoredDefaults::RateIt);
    return offer;
}

void MainMenuHandler::start() {
    if (rateUsRule()) setActive(rateUsDialogue, true);
    if (SoundManager* s = sound()) s->SetMainMenuMusic(true);
    if (kits::AdService::current().hasNativeBridge()) AdsUtility::hideNativeAd();
}

void MainMenuHandler::update() {
    if (Input::backPressed()) AdsUtility::showExitAd();
}

void MainMenuHandler::PlayButtonClicked() {
    click();
    // The sound manager may be absent, in which case the screens still switch, just without the
    // music change.
    if (SoundManager* s = sound()) {
        s->SetMainMenuMusic(false);
        s->SetSelectionScreenMusic(true);
    }
    setActive(levelSelection, true);
    setActive(dummyEnvironment, false);
    gameObject().setActive(false);
}

void MainMenuHandler::BackFromLeveSelection() {
    click();
    if (SoundManager* s = sound()) {
        s->SetMainMenuMusic(true);
        s->SetSelectionScreenMusic(false);
    }
    setActive(levelSelection, false);
    setActive(dummyEnvironment, true);
    gameObject().setActive(true);
}

void MainMenuHandler::SettingsClicked() {
    click();
    setActive(settingsDialogue, true);
}

void MainMenuHandler::BackFromSettings() {
    click();
    setActive(settingsDialogue, false);
}

void MainMenuHandler::AboutUsClicked() {
    click();
    setActive(aboutUsDialogue, true);
}

void MainMenuHandler::MoreAppsButton() {
    click();
    openLink(kits::AdService::current().moreAppsUrl);
}

void MainMenuHandler::PrivacyPolicy() {
    click();
    openLink(MenuLinks::privacyPolicy);
}

} // namespace iw::game

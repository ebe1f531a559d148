/*
 * Asks for data consent until an answer is stored, then starts the advertising service with that
 * answer. start() either leaves the dialog open for Yes() and No(), or reads the answer given
 * earlier; all three routes end in initialiseServices() followed by hideDialog(). The state
 * between launches is two stored integers: ConsentAccepted says that an answer exists,
 * ConsentGiven says which one.
 */
#include "game/services/ConsentScript.h"
#include "game/services/AdsUtility.h"

#include "engine/core/Log.h"
#include "engine/core/OpenUrl.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "kits/ads/AdService.h"

namespace iw::game {

static const auto reg = registerComponent<ConsentScript>("ConsentScript", [](TypeBuilder<ConsentScript>& t) {
    t.field("PrivacyPolicyLink", &ConsentScript::PrivacyPolicyLink)
        .field("TempPrivacyPolicyLink", &ConsentScript::TempPrivacyPolicyLink)
        .field("TermConditionsLink", &ConsentScript::TermConditionsLink);
    t.op("Yes", &ConsentScript::Yes)
        .op("No", &ConsentScript::No)
        .op("openPrivacyPolicy", &ConsentScript::openPrivacyPolicy)
        .op("openTermPolicy", &ConsentScript::openTermPolicy);
});

void ConsentScript::start() {
    // The first child replaces whatever dilog referred to; without children the reference stays as
    // it was.
    if (transform().childCount() > 0) dilog = &transform().getChild(0).gameObject();
    if (KeyValueStore::global().getInt("ConsentAccepted", 0) == 0) {
        if (PrivacyPolicyLink.empty()) PrivacyPolicyLink = TempPrivacyPolicyLink;
        if (GameObject* d = dilog.get()) d->setActive(true);
        return;
    }
    // Answered on an earlier launch: the stored answer never asks again.
    initialiseServices(KeyValueStore::global().getInt("ConsentGiven", 0) == 1);
    hideDialog();
}

void ConsentScript::onDisable() { kits::AdService::InitializationSucceeded.unsubscribe(this, &ConsentScript::OnInitialised); }

void ConsentScript::Yes() {
    // ConsentAccepted means "answered", not "agreed": No() sets it to 1 as well, so the next
    // start() does not ask.
    KeyValueStore::global().setInt("ConsentAccepted", 1);
    KeyValueStore::global().setInt("ConsentGiven", 1);
    initialiseServices(true);
    hideDialog();
}

void ConsentScript::No() {
    KeyValueStore::global().setInt("ConsentAccepted", 1);
    KeyValueStore::global().setInt("ConsentGiven", 0);
    initialiseServices(false);
    hideDialog();
}

void ConsentScript::openPrivacyPolicy() { openUrl(PrivacyPolicyLink.empty() ? TempPrivacyPolicyLink : PrivacyPolicyLink); }
void ConsentScript::openTermPolicy() { openUrl(TermConditionsLink); }

void ConsentScript::initialiseServices(bool consent) {
    // Dropping an earlier subscription first keeps OnInitialised from being registered twice.
    // Subscribing comes before startServices(), so a notification raised during that call is not
    // missed.
    kits::AdService::InitializationSucceeded.unsubscribe(this, &ConsentScript::OnInitialised);
    kits::AdService::InitializationSucceeded.subscribe(this, &ConsentScript::OnInitialised);
    AdsUtility::startServices(consent);
    AdsUtility::showBanner(0);
}

void ConsentScript::OnInitialised() { log::info("Advertising service initialised"); }

void ConsentScript::hideDialog() {
    if (GameObject* d = dilog.get()) d->setActive(false);
}

} // namespace iw::game

/*
 * Answers the dialog's buttons, which reach these methods through the operations registered by
 * name. Each handler plays the click sound first and then does its own work: opening a link,
 * writing a report or loading a scene.
 */
#include "game/menus/AboutUsHandler.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "game/menus/MenuLinks.h"
#include "game/services/ProblemReport.h"
#include "game/ui/SoundManager.h"
#include "kits/ads/AdService.h"

namespace iw::game {

static const auto reg = registerComponent<AboutUsHandler>("AboutUsHandler", [](TypeBuilder<AboutUsHandler>& t) {
    t.field("reportStatus", &AboutUsHandler::reportStatus)
        .op("Fb", &AboutUsHandler::Fb)
        .op("Yt", &AboutUsHandler::Yt)
        .op("Gplus", &AboutUsHandler::Gplus)
        .op("Tw", &AboutUsHandler::Tw)
        .op("MoreAppsButton", &AboutUsHandler::MoreAppsButton)
        .op("PrivacyPolicy", &AboutUsHandler::PrivacyPolicy)
        .op("ReportProblem", &AboutUsHandler::ReportProblem)
        .op("BackButtonClicked", &AboutUsHandler::BackButtonClicked);
});

namespace {
void click() {
    if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}
// The index picks an entry of MenuLinks::social, so the order of that table must match the calls
// below: 0 for Fb, 1 for Yt, 2 for Gplus and 3 for Tw.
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

void AboutUsHandler::ReportProblem() {
    click();
    std::string said;
    // Both outcomes fill the message, so the player is told something whether the write succeeds
    // or throws. The catch covers exceptions derived from std::exception.
    try {
        std::filesystem::path file = ProblemReport::write(KeyValueStore::global().folder());
        log::info("problem report written to {}", file.string());
        said = "Report saved as " + file.string() + " - attach it to your message to the team.";
    } catch (const std::exception& e) {
        log::error("cannot write the problem report: {}", e.what());
        said = std::string("The report could not be saved: ") + e.what();
    }
    // The label is optional; without it the outcome appears only in the log.
    if (ui::Text* t = reportStatus.get()) t->setText(said);
}

// No routing flag: the fresh scene opens the main menu, with its back-to-home advert.
void AboutUsHandler::BackButtonClicked() {
    click();
    if (Engine* e = Engine::instance()) e->loadScene("GamePlay");
}

} // namespace iw::game

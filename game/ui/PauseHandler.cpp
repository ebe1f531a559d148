/*
 * Handles the pause dialog's three buttons, each of which restores the time scale to 1 and plays
 * the click. Resume closes the dialog in place and raises ShowGameControls, while restart and home
 * raise the same reload event and differ only in whether PlayLevel is set.
 */
#include "game/ui/PauseHandler.h"
#include "game/core/GameConstants.h"
#include "game/ui/SoundManager.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {
namespace {
void playClick() {
    if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}
} // namespace

static const auto reg = registerComponent<PauseHandler>("PauseHandler", [](TypeBuilder<PauseHandler>& t) {
    t.field("jetmap", &PauseHandler::jetmap);
    t.op("ResumeClicked", &PauseHandler::ResumeClicked)
        .op("RestartClicked", &PauseHandler::RestartClicked)
        .op("HomeClicked", &PauseHandler::HomeClicked);
});

void PauseHandler::ResumeClicked() {
    Time::setTimeScale(1.0f);
    if (GameObject* map = jetmap.get()) map->setActive(true);
    playClick();
    GameObject& dialog = gameObject();
    // The dialog is already inactive when the event goes out; listeners get its pointer so they
    // can still tell which dialog closed.
    dialog.setActive(false);
    ShowGameControls.raise(&dialog);
}

void PauseHandler::RestartClicked() {
    // Set before the event, so a listener that reloads at once already finds it.
    GameConstants::PlayLevel = true;
    Time::setTimeScale(1.0f);
    playClick();
    OnRestartPressed.raise();
}

// No routing flag: PlayLevel is false during play, so the reload opens the main menu.
void PauseHandler::HomeClicked() {
    Time::setTimeScale(1.0f);
    playClick();
    OnRestartPressed.raise();
}

} // namespace iw::game

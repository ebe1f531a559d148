/*
 * Passes the settings panel's slider and button events on to the sound manager, the key-value
 * store, the link opener and the scene loader. start() fills the sliders from SoundManager, and
 * the two value handlers send later changes back to it. The button handlers play the click and
 * then act, with one shared path for the three panels. Handlers are registered by name below, so a
 * renamed one is lost to whatever is bound to the old name.
 */
#include "game/ui/settings.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Slider.h"
#include "game/menus/MenuLinks.h"
#include "game/ui/SoundManager.h"
#include "kits/ads/AdService.h"

namespace iw::game {

static const auto reg = registerComponent<settings>("settings", [](TypeBuilder<settings>& t) {
    t.field("musicSlider", &settings::musicSlider).field("soundSlider", &settings::soundSlider);
    t.field("controlsPanel", &settings::controlsPanel)
        .field("graphicsPanel", &settings::graphicsPanel)
        .field("layoutEditor", &settings::layoutEditor);
    t.op("MusicSliderValueChanged", &settings::MusicSliderValueChanged)
        .op("SoundSliderValueChanged", &settings::SoundSliderValueChanged)
        .op("RateUsClicked", &settings::RateUsClicked)
        .op("BackButtonClicked", &settings::BackButtonClicked)
        .op("ControlsClicked", &settings::ControlsClicked)
        .op("GraphicsClicked", &settings::GraphicsClicked)
        .op("LayoutClicked", &settings::LayoutClicked);
});

void settings::start() {
    SoundManager* sound = SoundManager::instance();
    // Without a sound manager the sliders keep the values they already have.
    if (!sound) return;
    // Showing the stored values is not a change: nothing is written back.
    if (ui::Slider* s = musicSlider.get()) s->setValueWithoutNotify(sound->musicValue);
    if (ui::Slider* s = soundSlider.get()) s->setValueWithoutNotify(sound->soundValue);
}

void settings::MusicSliderValueChanged() {
    ui::Slider* s = musicSlider.get();
    SoundManager* sound = SoundManager::instance();
    if (s && sound) sound->musicValueChanged(s->value());
}

void settings::SoundSliderValueChanged() {
    ui::Slider* s = soundSlider.get();
    SoundManager* sound = SoundManager::instance();
    if (s && sound) sound->soundValueChanged(s->value());
}

void settings::RateUsClicked() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButtonClickSound();
    // Set before the link is opened, so the flag records the tap and not whether a page came up.
    KeyValueStore::global().setInt("RateUs", 1);
    openLink(kits::AdService::current().rateUsUrl);
}

void settings::BackButtonClicked() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButtonClickSound();
    if (Engine* e = Engine::instance()) e->loadScene("GamePlay");
}

// A door with no panel linked returns before the click and before anything is hidden, so the
// player is not left with an empty screen.
void settings::open(GameObject* panel) {
    if (!panel) return;
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButtonClickSound();
    // One panel at a time; its DONE brings the settings back.
    gameObject().setActive(false);
    panel->setActive(true);
}

void settings::ControlsClicked() { open(controlsPanel.get()); }
void settings::GraphicsClicked() { open(graphicsPanel.get()); }
void settings::LayoutClicked() { open(layoutEditor.get()); }

} // namespace iw::game

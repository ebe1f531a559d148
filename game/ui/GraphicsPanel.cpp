/*
 * Builds the graphics settings page in code and keeps three things in step: the live
 * GraphicsSettings, the values in the key-value store, and what the widgets show. A control's
 * callback copies the current settings, changes one part and hands the copy to apply, which
 * clamps, activates, stores and redraws. The free functions work without a panel, so startup code
 * can restore the stored settings or pick a preset before any UI exists. The widgets hold no
 * settings of their own; refresh reads them back from GraphicsSettings.
 */
#include "game/ui/GraphicsPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ui/OptionsUi.h"
#include "game/ui/SoundManager.h"

#include <cmath>
#include <fmt/format.h>

namespace iw::game {

// Scenes reach the fields and operations through these strings, so renaming one breaks the scenes
// that use it even though the code still compiles.
static const auto reg = registerComponent<GraphicsPanel>("GraphicsPanel", [](TypeBuilder<GraphicsPanel>& t) {
    t.field("panel", &GraphicsPanel::panel).field("backTo", &GraphicsPanel::backTo);
    t.op("SetQuality", &GraphicsPanel::SetQuality)
        .op("SetRenderScale", &GraphicsPanel::SetRenderScale)
        .op("SetFrameRateCap", &GraphicsPanel::SetFrameRateCap)
        .op("ToggleVsync", &GraphicsPanel::ToggleVsync)
        .op("DoneClicked", &GraphicsPanel::DoneClicked);
});

namespace {
// These keys name the values in the player's store; changing one makes the choice saved under the
// old key unreadable.
const char* kQualityKey = "graphicsQuality";
const char* kScaleKey = "renderScale";
const char* kCapKey = "frameRateCap";
const char* kVsyncKey = "vsync";
// The position is the number SetQuality takes. It must match qualityNames in awake, and refresh
// uses the same index to light the button.
constexpr GraphicsSettings::Quality kQualities[] = {GraphicsSettings::Quality::Low, GraphicsSettings::Quality::Medium,
                                                     GraphicsSettings::Quality::High};
// Runs parallel to capNames in awake; 0 is the entry behind UNLIMITED.
constexpr int kCaps[] = {30, 60, 0};
} // namespace

GraphicsSettings storedGraphics() {
    GraphicsSettings s;
    if (!KeyValueStore::hasGlobal()) return s;
    const KeyValueStore& store = KeyValueStore::global();
    GraphicsSettings::Quality q = s.quality;
    // The preset goes in first and the separately stored scale, cap and vsync are read after it,
    // so they win over whatever the preset sets. An unreadable quality name skips the preset and
    // keeps the default.
    if (GraphicsSettings::parse(store.getString(kQualityKey, GraphicsSettings::name(q)), q)) s = GraphicsSettings::forPreset(q, s);
    s.renderScale = store.getFloat(kScaleKey, s.renderScale);
    s.frameRateCap = store.getInt(kCapKey, s.frameRateCap);
    // Vsync is stored as an integer, so any nonzero value counts as on.
    s.vsync = store.getInt(kVsyncKey, s.vsync ? 1 : 0) != 0;
    return s.clamped(); // a hand-edited save may hold any number
}

void storeGraphics(const GraphicsSettings& s) {
    KeyValueStore& store = KeyValueStore::global();
    store.setString(kQualityKey, GraphicsSettings::name(s.quality));
    store.setFloat(kScaleKey, s.renderScale);
    store.setInt(kCapKey, s.frameRateCap);
    store.setInt(kVsyncKey, s.vsync ? 1 : 0);
}

void applyStoredGraphics() { GraphicsSettings::set(storedGraphics()); }

std::optional<GraphicsSettings::Quality> applyStartingPreset(std::string_view renderer) {
    GraphicsSettings::Quality stored{};
    // Only the quality key decides. storeGraphics writes it with every change, so a player who has
    // only toggled vsync has also fixed the quality.
    if (KeyValueStore::hasGlobal() && GraphicsSettings::parse(KeyValueStore::global().getString(kQualityKey, ""), stored)) return std::nullopt;
    const GraphicsSettings::Quality q = GraphicsSettings::presetForRenderer(renderer);
    // The preset is built on the current settings and is not stored, so it is chosen again at each
    // start until something stores a quality.
    GraphicsSettings::set(GraphicsSettings::forPreset(q, GraphicsSettings::current()));
    return q;
}

void GraphicsPanel::awake() {
    using namespace optionsui;
    GameObject* p = panel.get();
    if (!p) return;
    // Labels hang from the panel's top centre, and their y values must equal those of the controls
    // below for each row to line up.
    auto row = [&](const char* name, const char* text, float y) {
        GameObject* o = rect(p, name, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {-410, y}, {300, 60});
        label(o, text, 36, kInk, ui::TextAnchor::MiddleRight);
    };
    row("QualityLabel", "QUALITY", -190);
    row("ScaleLabel", "RENDER SCALE", -310);
    row("CapLabel", "FRAME RATE", -430);
    row("VsyncLabel", "VSYNC", -550);
    const char* qualityNames[] = {"LOW", "MEDIUM", "HIGH"};
    const char* capNames[] = {"30", "60", "UNLIMITED"};
    for (int i = 0; i < 3; ++i) {
        // Gives x = -100, 160 and 420: a step of 260 for buttons 240 wide leaves a gap of 20.
        float x = -100.0f + 260.0f * static_cast<float>(i);
        quality_[i] = button(p, std::string("Quality") + qualityNames[i], qualityNames[i], {0.5f, 1}, {x, -190}, {240, 90}, kSlate,
                             [this, i] { SetQuality(i); });
        cap_[i] = button(p, std::string("Cap") + capNames[i], capNames[i], {0.5f, 1}, {x, -430}, {240, 90}, kSlate,
                         [this, i] { SetFrameRateCap(kCaps[i]); });
    }
    // The slider works in percent from 50 to 100, while GraphicsSettings holds a fraction;
    // SetRenderScale and refresh convert between them.
    scale_ = slider(p, "RenderScale", {0.5f, 1}, {70, -310}, 500, 50, 100, true, [this](float v) { SetRenderScale(v); });
    GameObject* value = rect(p, "ScaleValue", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {450, -310}, {160, 60});
    scaleText_ = label(value, "", 36, kInk, ui::TextAnchor::MiddleLeft);
    vsync_ = button(p, "Vsync", "ON", {0.5f, 1}, {-100, -550}, {240, 90}, kSlate, [this] { ToggleVsync(); });
    button(p, "DoneButton", "DONE", {0.5f, 0}, {0, 80}, {340, 100}, kSlate, [this] { DoneClicked(); }, 38);
}

// Settings may have changed while the panel was hidden, so the widgets are brought up to date each
// time it is shown.
void GraphicsPanel::onEnable() { refresh(); }

void GraphicsPanel::apply(const GraphicsSettings& s) {
    // The same clamped copy is activated and stored, so the next start restores what is in use
    // now.
    GraphicsSettings c = s.clamped();
    GraphicsSettings::set(c);
    storeGraphics(c);
    refresh();
}

void GraphicsPanel::SetQuality(int quality) {
    // Scenes can call this with any number, so the index is checked before it reaches kQualities.
    if (quality < 0 || quality > 2) return;
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButtonClickSound();
    apply(GraphicsSettings::forPreset(kQualities[quality], GraphicsSettings::current()));
}

void GraphicsPanel::SetRenderScale(float percent) {
    // NaN or infinity would otherwise pass through the rounding into the settings and the store.
    if (!std::isfinite(percent)) return;
    GraphicsSettings s = GraphicsSettings::current();
    // Rounds to whole percents before converting: 74.6 becomes 75 and is kept as 0.75.
    s.renderScale = std::round(percent) / 100.0f;
    apply(s);
}

void GraphicsPanel::SetFrameRateCap(int fps) {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButtonClickSound();
    GraphicsSettings s = GraphicsSettings::current();
    s.frameRateCap = fps;
    apply(s);
}

void GraphicsPanel::ToggleVsync() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButtonClickSound();
    GraphicsSettings s = GraphicsSettings::current();
    s.vsync = !s.vsync;
    apply(s);
}

void GraphicsPanel::DoneClicked() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButtonClickSound();
    // Hides the object this component sits on, which need not be the one `panel` refers to.
    gameObject().setActive(false);
    if (GameObject* b = backTo.get()) b->setActive(true);
}

void GraphicsPanel::refresh() {
    const GraphicsSettings& s = GraphicsSettings::current();
    for (int i = 0; i < 3; ++i) {
        optionsui::setChosen(quality_[i].get(), s.quality == kQualities[i]);
        // A cap equal to none of the three entries leaves all three buttons unlit.
        optionsui::setChosen(cap_[i].get(), s.frameRateCap == kCaps[i]);
    }
    optionsui::setChosen(vsync_.get(), s.vsync);
    optionsui::setLabel(vsync_.get(), s.vsync ? "ON" : "OFF");
    // Rounding absorbs float error, so a scale of 0.57 shows as 57 even if the product falls just
    // short.
    const float percent = std::round(s.renderScale * 100.0f);
    // Setting the value with notification would call SetRenderScale, which applies, stores and
    // comes back here.
    if (ui::Slider* sl = scale_.get()) sl->setValueWithoutNotify(percent);
    if (ui::Text* t = scaleText_.get()) t->text = fmt::format("{:.0f} %", percent);
}

} // namespace iw::game

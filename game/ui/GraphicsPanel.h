#pragma once
#include "engine/core/Component.h"
#include "engine/render/GraphicsSettings.h"

#include <optional>
#include <string_view>

namespace iw::ui {
class Button;
class Slider;
class Text;
} // namespace iw::ui

namespace iw::game {

// The stored picture settings: read at start and applied, written with every change.
GraphicsSettings storedGraphics();
void storeGraphics(const GraphicsSettings& s);
void applyStoredGraphics();
// A first launch, or a store without a valid quality choice, starts at the preset made for the
// renderer in use (GraphicsSettings::presetForRenderer); the player's stored choice wins.
// Returns the preset applied, none when the stored choice stands.
std::optional<GraphicsSettings::Quality> applyStartingPreset(std::string_view renderer);

// The graphics panel of the settings: quality preset, render scale, frame-rate cap, vsync.
// Each choice applies at once through GraphicsSettings and is stored with the saves.
class GraphicsPanel : public Component {
public:
    Ref<GameObject> panel;  // built into
    Ref<GameObject> backTo; // shown again by DONE

    void awake() override;
    void onEnable() override;

    void SetQuality(int quality); // 0 low, 1 medium, 2 high
    void SetRenderScale(float percent);
    void SetFrameRateCap(int fps); // 30, 60, 0 unlimited
    void ToggleVsync();
    void DoneClicked();

private:
    void apply(const GraphicsSettings& s);
    void refresh();

    Ref<ui::Button> quality_[3], cap_[3], vsync_;
    Ref<ui::Slider> scale_;
    Ref<ui::Text> scaleText_;
};

} // namespace iw::game

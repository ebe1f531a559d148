#pragma once
#include "engine/core/Component.h"

namespace iw::ui {
class Slider;
}

namespace iw::game {

// The settings panel: music and effects volume sliders, rate us, back, and the doors to the
// controls, graphics and touch layout panels.
class settings : public Component {
public:
    Ref<ui::Slider> musicSlider;
    Ref<ui::Slider> soundSlider;
    Ref<GameObject> controlsPanel, graphicsPanel, layoutEditor;

    void start() override;

    void MusicSliderValueChanged();
    void SoundSliderValueChanged();
    void RateUsClicked();
    void BackButtonClicked();
    void ControlsClicked();
    void GraphicsClicked();
    void LayoutClicked();

private:
    void open(GameObject* panel);
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

namespace iw::ui {
class Slider;
}

namespace iw::game {

// The settings panel: music and effects volume sliders, rate us, back.
class settings : public Component {
public:
    Ref<ui::Slider> musicSlider;
    Ref<ui::Slider> soundSlider;

    void start() override;

    void MusicSliderValueChanged();
    void SoundSliderValueChanged();
    void RateUsClicked();
    void BackButtonClicked();
};

} // namespace iw::game

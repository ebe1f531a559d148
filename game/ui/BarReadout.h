#pragma once
#include "engine/core/Component.h"

#include <cstdint>
#include <string>

namespace iw::ui {
class Image;
class Text;
} // namespace iw::ui

namespace iw::game {

class GpUiManager;

// The number on a HUD bar: the Text on its object shows the bar's fill as a percentage, or,
// for the level timer, as the minutes and seconds left at the HUD's drain rate.
class BarReadout : public Component {
public:
    Ref<ui::Image> bar;
    std::string format = "percent"; // or "clock"
    Ref<GpUiManager> hud;           // the clock's drain rate

    // What the text reads for a fill (0..1); the clock rounds up, so 0:00 is the end.
    static std::string shown(float fill, const std::string& format, float drainPerSecond);

protected:
    void update() override;

private:
    std::string last_;
    Ref<ui::Text> text_;
    uint64_t textVersion_ = 0;
    bool shownFor_ = false;
    float shownFill_ = 0.0f, shownDrain_ = 0.0f;
    std::string shownFormat_;
};

} // namespace iw::game

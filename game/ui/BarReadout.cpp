/*
 * Shows a bar's fill as text, either a percentage or a clock. update() finds the Text, returns
 * early while its inputs are unchanged, and otherwise lets shown() format the value; the Text is
 * written only when the string differs.
 */
#include "game/ui/BarReadout.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/GpUiManager.h"

#include <cmath>
#include <fmt/format.h>

namespace iw::game {

static const auto reg = registerComponent<BarReadout>("BarReadout", [](TypeBuilder<BarReadout>& t) {
    t.field("bar", &BarReadout::bar).field("format", &BarReadout::format).field("hud", &BarReadout::hud);
});

std::string BarReadout::shown(float fill, const std::string& format, float drainPerSecond) {
    // clamp lets NaN through, and rounding it to an integer has no defined result.
    if (!std::isfinite(fill)) fill = 0.0f;
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (format == "clock" && drainPerSecond > 0.0f && std::isfinite(drainPerSecond)) {
        // Fill 0.5 at a drain of 0.01 per second is 50 seconds, "0:50". The small subtraction
        // stops float noise such as 50.00001 from reading 0:51.
        const long seconds = std::lround(std::ceil(fill / drainPerSecond - 1e-4f));
        return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
    }
    // Rounding up makes a fill of 0.005 read 1%. The clock format also ends here when it has no
    // usable drain rate.
    return fmt::format("{}%", std::lround(std::ceil(fill * 100.0f - 1e-3f)));
}

void BarReadout::update() {
    ui::Image* b = bar.get();
    // The Text is looked up again only when the scene's objects or components changed.
    const uint64_t version = gameObject().scene().hierarchyVersion();
    if (version != textVersion_) {
        text_ = gameObject().getComponent<ui::Text>();
        textVersion_ = version;
    }
    ui::Text* text = text_.get();
    if (!b || !text) return;
    GpUiManager* h = hud.get();
    const float fill = b->fillAmount(), drain = h ? h->timeDecreaseAmount : 0.0f;
    // Most frames the bar has not moved: the text it gave stands.
    if (shownFor_ && fill == shownFill_ && drain == shownDrain_ && format == shownFormat_) return;
    std::string s = shown(fill, format, drain);
    shownFor_ = true;
    shownFill_ = fill;
    shownDrain_ = drain;
    shownFormat_ = format;
    if (s == last_) return;
    last_ = s;
    text->text = s;
}

} // namespace iw::game

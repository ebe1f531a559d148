/*
 * Builds the controls page in code and keeps it in step with the input bindings. awake() creates
 * the widgets; the handlers change InputBindings or KeyRebinding and call refresh(), which redraws
 * the visible page from them. Rebinding takes two events: Rebind() notes the waiting cell and sets
 * a capture hook, then captured() receives the press and stores it. The waiting row counts from
 * the top of the current page, so a wait must be cancelled before the page changes.
 */
#include "game/ui/ControlsPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/InputBindings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ui/KeyRebinding.h"
#include "game/ui/OptionsUi.h"
#include "game/ui/SoundManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <map>

namespace iw::game {

static const auto reg = registerComponent<ControlsPanel>("ControlsPanel", [](TypeBuilder<ControlsPanel>& t) {
    t.field("panel", &ControlsPanel::panel).field("backTo", &ControlsPanel::backTo);
    t.op("SetSensitivity", &ControlsPanel::SetSensitivity)
        .op("ToggleInvertY", &ControlsPanel::ToggleInvertY)
        .op("Rebind", &ControlsPanel::Rebind)
        .op("CancelRebind", &ControlsPanel::CancelRebind)
        .op("NextPage", &ControlsPanel::NextPage)
        .op("PreviousPage", &ControlsPanel::PreviousPage)
        .op("ResetClicked", &ControlsPanel::ResetClicked)
        .op("DoneClicked", &ControlsPanel::DoneClicked);
});

namespace {

void click() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButtonClickSound();
}

// Pad buttons as their faces read; keys as SDL names them.
std::string padName(const std::string& n) {
    static const std::map<std::string, std::string> names{
        {"leftshoulder", "LB"}, {"rightshoulder", "RB"}, {"lefttrigger", "LT"}, {"righttrigger", "RT"},
        {"dpup", "D-PAD UP"}, {"dpdown", "D-PAD DOWN"}, {"dpleft", "D-PAD LEFT"}, {"dpright", "D-PAD RIGHT"},
        {"leftstick", "L3"}, {"rightstick", "R3"}};
    auto it = names.find(n);
    // A name without an entry passes through unchanged, and shown() then puts it in capitals.
    return it == names.end() ? n : it->second;
}

// The pad names "leftshoulder" and "a" read "LB / A"; an empty list reads "NONE".
std::string shown(const std::vector<std::string>& names, bool pad = false) {
    std::string out;
    for (const std::string& n : names) {
        std::string up = pad ? padName(n) : n;
        // toupper is undefined for negative values, hence the unsigned char for bytes above 127.
        std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        out += (out.empty() ? "" : " / ") + up;
    }
    return out.empty() ? "NONE" : out;
}

} // namespace

int ControlsPanel::pages() const {
    const int n = static_cast<int>(KeyRebinding::actions().size());
    // Rounds up: one action more than a full page makes two pages.
    return (n + kRowsPerPage - 1) / kRowsPerPage;
}

void ControlsPanel::awake() {
    using namespace optionsui;
    GameObject* p = panel.get();
    // Without a panel no rows are built, and refresh() returns early on the empty list.
    if (!p) return;
    label(rect(p, "CameraLabel", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {-570, -150}, {300, 60}), "CAMERA SPEED", 34, kInk,
          ui::TextAnchor::MiddleRight);
    // The range is the same as the clamp in SetSensitivity(); change both together.
    sensitivity_ = slider(p, "Sensitivity", {0.5f, 1}, {-200, -150}, 380, 0.25f, 3.0f, false, [this](float v) { SetSensitivity(v); });
    sensitivityText_ = label(rect(p, "SensitivityValue", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {90, -150}, {130, 60}), "", 34, kInk,
                             ui::TextAnchor::MiddleLeft);
    label(rect(p, "InvertLabel", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {330, -150}, {240, 60}), "INVERT Y", 34, kInk,
          ui::TextAnchor::MiddleRight);
    invert_ = button(p, "InvertY", "OFF", {0.5f, 1}, {590, -150}, {200, 84}, kSlate, [this] { ToggleInvertY(); });

    auto header = [&](const char* name, const char* text, float x, float w, ui::TextAnchor a) {
        label(rect(p, name, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {x, -235}, {w, 50}), text, 30, kGold, a);
    };
    header("ActionHeader", "ACTION", -470, 560, ui::TextAnchor::MiddleLeft);
    header("KeyHeader", "KEYBOARD", 90, 400, ui::TextAnchor::MiddleCenter);
    header("PadHeader", "GAME PAD", 530, 400, ui::TextAnchor::MiddleCenter);
    // The rows are built once and refilled for each page. They stand 84 units apart, so the fourth
    // is at -305 - 252 = -557.
    for (int i = 0; i < kRowsPerPage; ++i) {
        const float y = -305.0f - 84.0f * static_cast<float>(i);
        Row r;
        GameObject* root = rect(p, "Row" + std::to_string(i), {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, y}, {1500, 80});
        r.root = root;
        r.name = label(rect(root, "Action", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-470, 0}, {560, 70}), "", 32, kInk,
                       ui::TextAnchor::MiddleLeft);
        // The button keeps its place on the page, not an action: Rebind() adds the page offset
        // when it is pressed.
        r.key = button(root, "Key", "", {0.5f, 0.5f}, {90, 0}, {400, 76}, kSlate, [this, i] { Rebind(i, false); }, 32);
        r.pad = button(root, "Pad", "", {0.5f, 0.5f}, {530, 0}, {400, 76}, kSlate, [this, i] { Rebind(i, true); }, 32);
        // This text shares the pad button's place. For an action with a fixed pad control,
        // refresh() hides the button and fills in the text.
        r.padFixed = label(rect(root, "PadFixed", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {530, 0}, {400, 70}), "", 30,
                           hex(0xa8b4c6), ui::TextAnchor::MiddleCenter, ui::FontStyle::Regular);
        rows_.push_back(r);
    }
    status_ = label(rect(p, "Status", {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 140}, {1400, 50}), "", 30, kGold);
    button(p, "PreviousPage", "<", {0.5f, 0}, {-650, 65}, {150, 96}, kSlate, [this] { PreviousPage(); }, 40);
    pageText_ = label(rect(p, "PageNumber", {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {-510, 65}, {120, 60}), "", 32, kInk);
    button(p, "NextPage", ">", {0.5f, 0}, {-370, 65}, {150, 96}, kSlate, [this] { NextPage(); }, 40);
    button(p, "ResetButton", "RESET", {0.5f, 0}, {200, 65}, {300, 96}, kOrange, [this] { ResetClicked(); }, 36);
    button(p, "DoneButton", "DONE", {0.5f, 0}, {560, 65}, {300, 96}, kSlate, [this] { DoneClicked(); }, 36);
}

void ControlsPanel::onEnable() {
    // Each opening begins on the first page with nothing waiting.
    page_ = 0;
    waitRow_ = -1;
    refresh();
}

// The hook holds a pointer to this panel, so it must not outlast the time the panel is shown; a
// later press would otherwise go to a hidden page.
void ControlsPanel::onDisable() { CancelRebind(); }

void ControlsPanel::SetSensitivity(float value) {
    InputBindings* b = InputBindings::instance();
    // clamp would pass NaN on to the bindings, so values that are not finite stop here.
    if (!b || !std::isfinite(value)) return;
    b->setLookSensitivity(std::clamp(value, 0.25f, 3.0f));
    // Redraws the number and puts the slider on the value the bindings now hold.
    refresh();
}

void ControlsPanel::ToggleInvertY() {
    click();
    if (InputBindings* b = InputBindings::instance()) b->setInvertY(!b->invertY());
    refresh();
}

void ControlsPanel::Rebind(int row, bool pad) {
    const auto& actions = KeyRebinding::actions();
    const int index = page_ * kRowsPerPage + row;
    // The last page may be partly filled, so a valid row can still lie beyond the actions.
    if (row < 0 || row >= kRowsPerPage || index >= static_cast<int>(actions.size())) return;
    // A fixed pad control cannot be rebound. Its button is hidden, but Rebind is also registered
    // as an operation and can be called without it.
    if (pad && !actions[static_cast<size_t>(index)].padFixed.empty()) return;
    click();
    // A second tap on the waiting cell gives up.
    if (waitRow_ == row && waitPad_ == pad) {
        CancelRebind();
        return;
    }
    InputBindings* b = InputBindings::instance();
    if (!b) return;
    // Choosing another cell during a wait just moves the wait there; nothing has been stored yet.
    waitRow_ = row;
    waitPad_ = pad;
    b->capture = [this](const std::string& name, bool isPad) { return captured(name, isPad); };
    refresh();
}

bool ControlsPanel::captured(const std::string& name, bool pad) {
    // With nothing waiting the press goes through to its usual use. This is the normal state after
    // a capture, because the hook stays set.
    if (waitRow_ < 0) return false;
    if (pad != waitPad_) return true; // the other kind is not what is asked for, and must not act
    const auto& action = KeyRebinding::actions()[static_cast<size_t>(page_ * kRowsPerPage + waitRow_)];
    // Works on a copy of the current overrides, so the other actions keep theirs. The captured
    // name replaces this action's whole list for that device.
    KeyRebinding::Overrides o = KeyRebinding::current();
    (pad ? o.pad : o.keys)[action.id] = {name};
    // The hook is running: it stays set, and lets everything through until the next wait.
    waitRow_ = -1;
    KeyRebinding::set(o);
    refresh();
    // True uses up the press, so the key just bound does not also act.
    return true;
}

void ControlsPanel::CancelRebind() {
    waitRow_ = -1;
    // Assigning null destroys the stored function, so captured(), which runs inside that function,
    // clears waitRow_ itself and does not call this.
    if (InputBindings* b = InputBindings::instance()) b->capture = nullptr;
    refresh();
}

void ControlsPanel::NextPage() {
    click();
    // Cancelled before page_ moves: the same row on the next page belongs to another action.
    CancelRebind();
    page_ = (page_ + 1) % pages();
    refresh();
}

void ControlsPanel::PreviousPage() {
    click();
    CancelRebind();
    // Adding pages() keeps the number from going negative: from page 0 of 3, (0 + 3 - 1) % 3 is 2,
    // the last page.
    page_ = (page_ + pages() - 1) % pages();
    refresh();
}

void ControlsPanel::ResetClicked() {
    click();
    CancelRebind();
    // An empty set removes the overrides of both devices. Sensitivity and inversion are not part
    // of it, so they are put back separately below.
    KeyRebinding::set({});
    if (InputBindings* b = InputBindings::instance()) {
        b->setLookSensitivity(KeyRebinding::defaults().lookSensitivity);
        b->setInvertY(KeyRebinding::defaults().invertY);
    }
    refresh();
}

void ControlsPanel::DoneClicked() {
    click();
    // The wait ends while the panel is still active; only then is it hidden and backTo, if set,
    // shown.
    CancelRebind();
    gameObject().setActive(false);
    if (GameObject* b = backTo.get()) b->setActive(true);
}

void ControlsPanel::refresh() {
    using namespace optionsui;
    InputBindings* b = InputBindings::instance();
    // There is nothing to fill until awake() has built the rows.
    if (rows_.empty()) return;
    if (b) {
        // A notifying set would call SetSensitivity(), which calls refresh() again.
        if (ui::Slider* s = sensitivity_.get()) s->setValueWithoutNotify(b->lookSensitivity());
        if (ui::Text* t = sensitivityText_.get()) t->text = fmt::format("{:.2f}", b->lookSensitivity());
        setLabel(invert_.get(), b->invertY() ? "ON" : "OFF");
        setChosen(invert_.get(), b->invertY());
    }
    // Without InputBindings the page still lists the default bindings.
    const InputBindings::Table& table = b ? b->table() : KeyRebinding::defaults();
    const auto& actions = KeyRebinding::actions();
    std::string note;
    for (int i = 0; i < kRowsPerPage; ++i) {
        Row& r = rows_[static_cast<size_t>(i)];
        const int index = page_ * kRowsPerPage + i;
        const bool used = index < static_cast<int>(actions.size());
        // Rows beyond the last action are hidden, and their old contents are left alone.
        if (GameObject* o = r.root.get()) o->setActive(used);
        if (!used) continue;
        const auto& a = actions[static_cast<size_t>(index)];
        r.name->text = a.label;
        const bool fixedPad = !a.padFixed.empty();
        if (GameObject* o = r.pad.get() ? &r.pad->gameObject() : nullptr) o->setActive(!fixedPad);
        r.padFixed->text = a.padFixed;
        for (bool pad : {false, true}) {
            ui::Button* cell = pad ? r.pad.get() : r.key.get();
            if (pad && fixedPad) continue;
            // Both row and device must match, so only one cell of the row shows the prompt.
            const bool waitingHere = waitRow_ == i && waitPad_ == pad;
            auto clash = KeyRebinding::conflicts(table, a, pad);
            if (waitingHere) {
                setLabel(cell, pad ? "PRESS A BUTTON" : "PRESS A KEY");
                setChosen(cell, true, kGold);
            } else {
                setLabel(cell, shown(pad ? KeyRebinding::padOf(table, a) : KeyRebinding::keysOf(table, a), pad));
                // A cell whose binding is shared with another action is marked in the conflict
                // colour.
                setChosen(cell, !clash.empty(), kConflict);
            }
            // The status line names only the first clash, going down the rows with keyboard before
            // pad; later ones still get their colour.
            if (!clash.empty() && note.empty())
                note = fmt::format("{} IS ALSO {}", shown(pad ? KeyRebinding::padOf(table, a) : KeyRebinding::keysOf(table, a), pad),
                                   clash.front()->label);
        }
    }
    // While a cell waits, its prompt replaces any note about a clash.
    if (waitRow_ >= 0)
        note = fmt::format("{} FOR {} (TAP IT AGAIN TO CANCEL)", waitPad_ ? "PRESS A PAD BUTTON" : "PRESS A KEY",
                           actions[static_cast<size_t>(page_ * kRowsPerPage + waitRow_)].label);
    if (ui::Text* t = status_.get()) t->text = note;
    // page_ counts from 0, the display from 1.
    if (ui::Text* t = pageText_.get()) t->text = fmt::format("{} / {}", page_ + 1, pages());
}

} // namespace iw::game

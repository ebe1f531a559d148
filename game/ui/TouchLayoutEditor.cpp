#include "game/ui/TouchLayoutEditor.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ui/OptionsUi.h"
#include "game/ui/SoundManager.h"
#include "game/ui/TouchControls.h"

#include <algorithm>
#include <cmath>

namespace iw::game {

static const auto reg = registerComponent<TouchLayoutEditor>("TouchLayoutEditor", [](TypeBuilder<TouchLayoutEditor>& t) {
    t.field("panel", &TouchLayoutEditor::panel).field("backTo", &TouchLayoutEditor::backTo).field("controls", &TouchLayoutEditor::controls);
    t.op("SelectSet", &TouchLayoutEditor::SelectSet)
        .op("Select", &TouchLayoutEditor::Select)
        .op("MoveSelected", &TouchLayoutEditor::MoveSelected)
        .op("SetSize", &TouchLayoutEditor::SetSize)
        .op("SetOpacity", &TouchLayoutEditor::SetOpacity)
        .op("ResetClicked", &TouchLayoutEditor::ResetClicked)
        .op("DoneClicked", &TouchLayoutEditor::DoneClicked);
});
static const auto handleReg = registerComponent<TouchLayoutHandle>("TouchLayoutHandle", [](TypeBuilder<TouchLayoutHandle>& t) {
    t.field("index", &TouchLayoutHandle::index);
});

namespace {

// The miniature's room on the panel, in the panel's units.
constexpr glm::vec2 kScreenRoom{1000.0f, 560.0f};
constexpr float kScreenTop = -205.0f;

void click() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButtonClickSound();
}

// What the player reads on the control: its own label, else what it is.
std::string shownName(const GameObject& control) {
    for (Transform* c : control.transform().children())
        if (c->gameObject().name() == "Label")
            if (auto* t = c->gameObject().getComponent<ui::Text>(); t && !t->text.empty()) return t->text;
    return control.name().find("Joystick") != std::string::npos ? "STICK" : control.name();
}

} // namespace

void TouchLayoutEditor::awake() {
    using namespace optionsui;
    GameObject* p = panel.get();
    if (!p) return;
    const char* tabNames[] = {"ROBOT", "BIKE", "FLIGHT", "PIGEON", "FORK-LIFT"};
    for (int i = 0; i < TouchControls::kSets; ++i)
        tabs_[i] = button(p, std::string("Set") + TouchControls::kSetNames[i], tabNames[i], {0.5f, 1}, {-600.0f + 300.0f * i, -150},
                          {270, 80}, kSlate, [this, i] { SelectSet(i); }, 32);
    GameObject* screen = rect(p, "Screen", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {-330, kScreenTop}, kScreenRoom);
    image(screen, kWell, 12.0f, 3.0f, hex(0xffffff, 0.35f));
    screen_ = screen;

    // The picked control's settings in a column beside the miniature.
    name_ = label(rect(p, "Picked", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {515, -245}, {540, 60}), "", 36, kGold);
    label(rect(p, "SizeLabel", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {515, -320}, {460, 50}), "SIZE", 32, kInk);
    size_ = slider(p, "Size", {0.5f, 1}, {515, -385}, 440, TouchLayout::kMinScale, TouchLayout::kMaxScale, false,
                   [this](float v) { SetSize(v); });
    label(rect(p, "OpacityLabel", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {515, -465}, {460, 50}), "OPACITY", 32, kInk);
    opacity_ = slider(p, "Opacity", {0.5f, 1}, {515, -530}, 440, TouchLayout::kMinOpacity, 1.0f, false,
                      [this](float v) { SetOpacity(v); });
    button(p, "ResetButton", "RESET SET", {0.5f, 1}, {515, -650}, {320, 90}, kOrange, [this] { ResetClicked(); }, 34);
    label(rect(p, "Hint", {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {-300, 65}, {900, 50}), "DRAG A CONTROL TO MOVE IT", 30, kInk,
          ui::TextAnchor::MiddleLeft, ui::FontStyle::Regular);
    button(p, "DoneButton", "DONE", {0.5f, 0}, {600, 65}, {320, 96}, kSlate, [this] { DoneClicked(); }, 36);
}

void TouchLayoutEditor::onEnable() {
    working_ = TouchLayout::current();
    selected_ = 0;
    rebuild();
}

GameObject* TouchLayoutEditor::proxy(int i) const {
    return i >= 0 && i < static_cast<int>(proxies_.size()) ? proxies_[static_cast<size_t>(i)].get() : nullptr;
}

TouchLayout::Entry TouchLayoutEditor::entryOf(int index) const {
    TouchControls* c = controls.get();
    if (!c) return {};
    const auto& list = c->set(set_);
    if (index < 0 || index >= static_cast<int>(list.size()) || !list[static_cast<size_t>(index)]) return {};
    return working_.entry(TouchControls::key(set_, *list[static_cast<size_t>(index)]));
}

void TouchLayoutEditor::setEntry(int index, TouchLayout::Entry e) {
    TouchControls* c = controls.get();
    if (!c) return;
    const auto& list = c->set(set_);
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    GameObject* o = list[static_cast<size_t>(index)].get();
    if (!o) return;
    working_.entries[TouchControls::key(set_, *o)] = c->keptInside(*o, e);
    dirty_ = true;
    layoutProxies();
}

void TouchLayoutEditor::rebuild() {
    using namespace optionsui;
    GameObject* screen = screen_.get();
    TouchControls* c = controls.get();
    if (!screen || !c) return;
    for (auto& p : proxies_)
        if (GameObject* o = p.get()) screen->scene().destroy(o);
    proxies_.clear();
    for (int i = 0; i < TouchControls::kSets; ++i) setChosen(tabs_[i].get(), i == set_);
    const auto& list = c->set(set_);
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        GameObject* control = list[static_cast<size_t>(i)].get();
        if (!control) {
            proxies_.emplace_back();
            continue;
        }
        GameObject* o = rect(screen, "Proxy" + std::to_string(i), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0});
        image(o, hex(0x2f8fe8));
        auto* h = o->addComponent<TouchLayoutHandle>();
        h->editor = this;
        h->index = i;
        ui::Text* t = label(o, shownName(*control), 30, Color::white());
        t->outlineWidth = 2.0f;
        t->outlineColor = hex(0x000000, 0.6f);
        proxies_.emplace_back(o);
    }
    layoutProxies();
}

// Places the miniature's proxies where their controls sit; the proxies keep their objects, so
// a finger dragging one keeps it.
void TouchLayoutEditor::layoutProxies() {
    using namespace optionsui;
    GameObject* screen = screen_.get();
    TouchControls* c = controls.get();
    if (!screen || !c) return;
    const auto& list = c->set(set_);
    bool sized = false;
    for (int i = 0; i < static_cast<int>(list.size()) && i < static_cast<int>(proxies_.size()); ++i) {
        GameObject* control = list[static_cast<size_t>(i)].get();
        GameObject* o = proxies_[static_cast<size_t>(i)].get();
        TouchControls::Placement pl;
        const TouchLayout::Entry e = entryOf(i);
        if (!control || !o || !c->place(*control, e, pl)) continue;
        if (!sized) {
            // The miniature takes the HUD's shape on this screen, as large as its room allows.
            sized = true;
            glm::vec2 area = pl.area.size();
            unitsToScreen_ = std::min(kScreenRoom.x / area.x, kScreenRoom.y / area.y);
            if (auto* rt = screen->getComponent<ui::RectTransform>()) rt->sizeDelta = area * unitsToScreen_;
        }
        const float k = unitsToScreen_;
        if (auto* rt = o->getComponent<ui::RectTransform>()) {
            rt->anchoredPosition = (pl.rect.min - pl.area.min) * k;
            rt->sizeDelta = pl.rect.size() * k;
        }
        Color fill = hex(0x2f8fe8);
        float radius = std::min(pl.rect.width(), pl.rect.height()) * k * 0.5f;
        if (auto* img = control->getComponent<ui::Image>()) {
            fill = img->color;
            fill.a = std::max(fill.a, 0.55f); // a see-through stick base still shows where it is
            radius = std::min(img->cornerRadius * k * e.scale, radius);
        }
        if (auto* img = o->getComponent<ui::Image>()) {
            img->color = fill;
            img->cornerRadius = radius;
            img->borderWidth = i == selected_ ? 5.0f : 2.0f;
            img->borderColor = i == selected_ ? kGold : hex(0xffffff, 0.7f);
            img->opacity = e.opacity;
        }
    }
    refreshSelection();
}

void TouchLayoutEditor::refreshSelection() {
    TouchControls* c = controls.get();
    const TouchLayout::Entry e = entryOf(selected_);
    if (ui::Slider* s = size_.get()) s->setValueWithoutNotify(e.scale);
    if (ui::Slider* s = opacity_.get()) s->setValueWithoutNotify(e.opacity);
    std::string name;
    if (c && selected_ < static_cast<int>(c->set(set_).size()))
        if (GameObject* o = c->set(set_)[static_cast<size_t>(selected_)].get()) name = shownName(*o);
    if (ui::Text* t = name_.get()) t->text = name;
}

void TouchLayoutEditor::store() {
    if (!dirty_) return;
    dirty_ = false;
    TouchLayout::set(working_);
}

void TouchLayoutEditor::SelectSet(int set) {
    if (set < 0 || set >= TouchControls::kSets) return;
    click();
    set_ = set;
    selected_ = 0;
    rebuild();
}

void TouchLayoutEditor::Select(int index) {
    TouchControls* c = controls.get();
    if (!c || index < 0 || index >= static_cast<int>(c->set(set_).size())) return;
    selected_ = index;
    layoutProxies();
}

void TouchLayoutEditor::MoveSelected(float dx, float dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    TouchLayout::Entry e = entryOf(selected_);
    e.offset += glm::vec2(dx, dy);
    setEntry(selected_, e);
    store();
}

void TouchLayoutEditor::dragged(int index, glm::vec2 pixels, float pixelsPerUnit) {
    if (index != selected_) Select(index);
    if (pixelsPerUnit <= 0.0f || unitsToScreen_ <= 0.0f) return;
    TouchLayout::Entry e = entryOf(selected_);
    e.offset += pixels / (pixelsPerUnit * unitsToScreen_);
    setEntry(selected_, e);
}

void TouchLayoutEditor::released() { store(); }

void TouchLayoutEditor::SetSize(float scale) {
    TouchLayout::Entry e = entryOf(selected_);
    e.scale = scale;
    setEntry(selected_, e);
    store();
}

void TouchLayoutEditor::SetOpacity(float opacity) {
    TouchLayout::Entry e = entryOf(selected_);
    e.opacity = opacity;
    setEntry(selected_, e);
    store();
}

void TouchLayoutEditor::ResetClicked() {
    click();
    const std::string prefix = std::string(TouchControls::kSetNames[set_]) + "/";
    std::erase_if(working_.entries, [&](const auto& kv) { return kv.first.rfind(prefix, 0) == 0; });
    dirty_ = true;
    store();
    rebuild();
}

void TouchLayoutEditor::DoneClicked() {
    click();
    store();
    gameObject().setActive(false);
    if (GameObject* b = backTo.get()) b->setActive(true);
}

bool TouchLayoutHandle::onPointerDown(const ui::PointerEvent&) {
    if (TouchLayoutEditor* e = editor.get()) e->Select(index);
    return true;
}

void TouchLayoutHandle::onPointerDrag(const ui::PointerEvent& ev) {
    TouchLayoutEditor* e = editor.get();
    auto* rt = gameObject().getComponent<ui::RectTransform>();
    if (e && rt) e->dragged(index, ev.delta, rt->pixelScale().x);
}

void TouchLayoutHandle::onPointerUp(const ui::PointerEvent&, bool) {
    if (TouchLayoutEditor* e = editor.get()) e->released();
}

} // namespace iw::game

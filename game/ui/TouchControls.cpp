#include "game/ui/TouchControls.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <map>

namespace iw::game {

static const auto reg = registerComponent<TouchControls>("TouchControls", [](TypeBuilder<TouchControls>& t) {
    t.field("robot", &TouchControls::robot)
        .field("bike", &TouchControls::bike)
        .field("flight", &TouchControls::flight)
        .field("pigeon", &TouchControls::pigeon)
        .field("forkLift", &TouchControls::forkLift)
        .field("pigeonBody", &TouchControls::pigeonBody);
});

namespace {

ui::Canvas* canvasOf(const GameObject& o, const GameObject*& canvasObject) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<ui::Canvas>()) {
            canvasObject = &t->gameObject();
            return c;
        }
    return nullptr;
}

void collectGraphics(GameObject& o, std::vector<std::pair<Ref<Component>, float>>& out) {
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<ui::Graphic*>(c.get())) out.emplace_back(Ref<Component>(g), g->opacity);
    for (Transform* child : o.transform().children()) collectGraphics(child->gameObject(), out);
}

} // namespace

const std::vector<Ref<GameObject>>& TouchControls::set(int index) const {
    switch (index) {
    case 0: return robot;
    case 1: return bike;
    case 2: return flight;
    case 3: return pigeon;
    default: return forkLift;
    }
}

std::string TouchControls::key(int set, const GameObject& control) {
    return std::string(kSetNames[std::clamp(set, 0, kSets - 1)]) + "/" + control.name();
}

void TouchControls::awake() { captureDefaults(); }

// Each control's scene layout, taken before any layout of the player's is applied to it.
void TouchControls::captureDefaults() {
    for (int s = 0; s < kSets; ++s)
        for (const Ref<GameObject>& ref : set(s)) {
            GameObject* o = ref.get();
            if (!o || defaults(*o)) continue;
            auto* rt = o->getComponent<ui::RectTransform>();
            if (!rt) continue;
            Default d;
            d.object = o;
            d.anchoredPosition = rt->anchoredPosition;
            d.scale = o->transform().localScale();
            collectGraphics(*o, d.opacities);
            defaults_.push_back(std::move(d));
        }
}

TouchControls::Default* TouchControls::defaults(const GameObject& control) {
    for (Default& d : defaults_)
        if (d.object.get() == &control) return &d;
    return nullptr;
}

bool TouchControls::place(const GameObject& control, const TouchLayout::Entry& entry, Placement& out) {
    captureDefaults();
    const Default* d = defaults(control);
    const GameObject* canvasObject = nullptr;
    ui::Canvas* canvas = canvasOf(control, canvasObject);
    auto* rt = control.getComponent<ui::RectTransform>();
    if (!d || !canvas || !rt) return false;
    // The canvas rect in its own units: what the UI system lays it out in, divided by its scale.
    glm::vec2 size = canvas->referenceResolution;
    if (ui::UiSystem* uis = ui::UiSystem::instance()) {
        ui::Rect root = uis->rootRectFor(*canvas);
        float unit = canvas->scaleFactorFor(uis->screenSize(), uis->pixelsPerPoint());
        if (unit > 0.0f && root.width() > 0.0f && root.height() > 0.0f) size = root.size() / unit;
    }
    out.area = ui::Rect{{0.0f, 0.0f}, size};
    std::vector<const ui::RectTransform*> chain;
    for (const Transform* t = control.transform().parent(); t && &t->gameObject() != canvasObject; t = t->parent())
        if (auto* p = t->gameObject().getComponent<ui::RectTransform>()) chain.push_back(p);
    ui::Rect parent = out.area;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) parent = (*it)->computeRect(parent, 1.0f);
    // As laid out now, then moved to where the entry puts it (the rect is linear in the position).
    ui::Rect r = rt->computeRect(parent, 1.0f);
    const glm::vec2 move = d->anchoredPosition + entry.offset - rt->anchoredPosition;
    r.min += move;
    r.max += move;
    // The transform's scale grows the control about its pivot, as drawing and touching do.
    glm::vec2 pivot = r.min + r.size() * rt->pivot;
    glm::vec2 grown = r.size() * glm::vec2(d->scale) * entry.scale;
    out.rect.min = pivot - grown * rt->pivot;
    out.rect.max = out.rect.min + grown;
    return true;
}

TouchLayout::Entry TouchControls::keptInside(const GameObject& control, TouchLayout::Entry entry) {
    entry = TouchLayout::clamped(entry);
    Placement p;
    if (!place(control, entry, p)) return entry;
    glm::vec2 room = p.area.size(), size = p.rect.size();
    if (size.x > room.x || size.y > room.y) {
        float fit = std::min(size.x > 0 ? room.x / size.x : 1.0f, size.y > 0 ? room.y / size.y : 1.0f);
        entry.scale *= fit;
        place(control, entry, p);
    }
    glm::vec2 shift{0.0f};
    for (int a = 0; a < 2; ++a) {
        if (p.rect.min[a] < p.area.min[a]) shift[a] = p.area.min[a] - p.rect.min[a];
        else if (p.rect.max[a] > p.area.max[a]) shift[a] = p.area.max[a] - p.rect.max[a];
    }
    entry.offset += shift;
    return entry;
}

void TouchControls::applyNow() {
    captureDefaults();
    const TouchLayout& layout = TouchLayout::current();
    const bool pigeonLive = pigeonBody && pigeonBody->activeInHierarchy();
    // A control in two sets (the pigeon flies with the flight stick) follows the body on screen.
    std::map<const GameObject*, std::string> keys;
    for (int s = 0; s < kSets; ++s) {
        const bool isPigeon = std::string(kSetNames[s]) == "pigeon";
        for (const Ref<GameObject>& ref : set(s))
            if (const GameObject* o = ref.get())
                if (!isPigeon || pigeonLive || !keys.count(o)) keys[o] = key(s, *o);
    }
    for (Default& d : defaults_) {
        GameObject* o = d.object.get();
        if (!o || !keys.count(o)) continue;
        // Untouched controls keep the scene's layout exactly.
        TouchLayout::Entry e = layout.entries.count(keys[o]) ? keptInside(*o, layout.entry(keys[o])) : TouchLayout::Entry{};
        if (auto* rt = o->getComponent<ui::RectTransform>()) rt->anchoredPosition = d.anchoredPosition + e.offset;
        o->transform().setLocalScale({d.scale.x * e.scale, d.scale.y * e.scale, d.scale.z});
        for (auto& [ref, opacity] : d.opacities)
            if (auto* g = static_cast<ui::Graphic*>(ref.get())) g->opacity = opacity * e.opacity;
    }
}

void TouchControls::update() {
    Seen now;
    now.revision = TouchLayout::revision();
    now.pigeon = pigeonBody && pigeonBody->activeInHierarchy();
    if (ui::UiSystem* uis = ui::UiSystem::instance()) {
        now.screen = uis->screenSize();
        if (auto* c = gameObject().getComponent<ui::Canvas>()) now.area = uis->rootRectFor(*c);
    }
    if (now == seen_) return;
    seen_ = now;
    applyNow();
}

} // namespace iw::game

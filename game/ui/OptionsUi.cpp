/*
 * Builds option-screen widgets as object trees in code. rect() is the base that creates a child
 * with its RectTransform; image() and label() add visuals, and button() and slider() combine these
 * with a control and a callback. The returned pointers refer to components living on the created
 * objects. setChosen() and setLabel() later restyle a finished button and rely on the structure
 * button() gave it.
 */
#include "game/ui/OptionsUi.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace iw::game::optionsui {

GameObject* rect(GameObject* parent, const std::string& name, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot,
                 glm::vec2 position, glm::vec2 size) {
    GameObject* o = parent->scene().createObject(name, parent);
    auto* rt = o->addComponent<ui::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
}

ui::Image* image(GameObject* o, Color c, float cornerRadius, float border, Color borderColor) {
    auto* img = o->addComponent<ui::Image>();
    img->color = c;
    img->cornerRadius = cornerRadius;
    img->borderWidth = border;
    img->borderColor = borderColor;
    return img;
}

ui::Text* label(GameObject* parent, const std::string& text, float size, Color c, ui::TextAnchor align, ui::FontStyle style) {
    // Anchors from 0 to 1 with a zero size delta stretch the label over its whole parent, so the
    // alignment works within the parent's full area. The object name is what setLabel() searches
    // for.
    GameObject* o = rect(parent, "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* t = o->addComponent<ui::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    t->alignment = align;
    t->fontStyle = style;
    t->wrap = false;
    return t;
}

ui::Button* button(GameObject* parent, const std::string& name, const std::string& text, glm::vec2 anchor, glm::vec2 position,
                   glm::vec2 size, Color fill, std::function<void()> onClick, float fontSize) {
    GameObject* o = placed(parent, name, anchor, position, size);
    // The corner radius follows the height up to a cap: a height of 50 gives 14, 100 gives 28, and
    // anything taller stays at 28.
    image(o, fill, std::min(size.y * 0.28f, 28.0f), 4.0f, kFrame);
    auto* b = o->addComponent<ui::Button>();
    b->pressedColor = {0.75f, 0.75f, 0.75f, 1.0f};
    // The event's JSON argument is ignored. onClick must hold a callable, because calling an empty
    // std::function throws.
    b->onClick.addListener(b, [fn = std::move(onClick)](const json&) { fn(); });
    ui::Text* t = label(o, text, fontSize, Color::white());
    t->outlineWidth = 2.0f;
    t->outlineColor = hex(0x000000, 0.5f);
    return b;
}

ui::Slider* slider(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 position, float width, float minValue,
                   float maxValue, bool wholeNumbers, std::function<void(float)> changed) {
    GameObject* o = placed(parent, name, anchor, position, {width, 44.0f});
    image(o, kWell, 22.0f);
    auto* s = o->addComponent<ui::Slider>();
    s->minValue = minValue;
    s->maxValue = maxValue;
    s->wholeNumbers = wholeNumbers;
    // The right anchor of 0.5 is just a starting width; the fill is handed to the slider as
    // fillRect below.
    GameObject* fill = rect(o, "Fill", {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    // Fill and handle take no raycasts, so a press on them is left to the track, whose object
    // carries the Slider.
    image(fill, kOrange, 22.0f)->raycastTarget = false;
    GameObject* handle = placed(o, "Handle", {0.5f, 0.5f}, {0, 0}, {70.0f, 70.0f});
    image(handle, Color::white(), 35.0f, 4.0f, kOrange)->raycastTarget = false;
    s->fillRect = fill->getComponent<ui::RectTransform>();
    s->handleRect = handle->getComponent<ui::RectTransform>();
    // Reads the value back from the slider instead of parsing the event's JSON.
    s->onValueChanged.addListener(s, [s, fn = std::move(changed)](const json&) { fn(s->value()); });
    return s;
}

void setChosen(ui::Button* b, bool chosen, Color on, Color off) {
    if (!b) return;
    if (auto* img = b->gameObject().getComponent<ui::Image>()) img->color = chosen ? on : off;
}

void setLabel(ui::Button* b, const std::string& text) {
    if (!b) return;
    // Looks at direct children only, and every one named "Label" with a Text gets the new string.
    for (Transform* c : b->gameObject().transform().children())
        if (c->gameObject().name() == "Label")
            if (auto* t = c->gameObject().getComponent<ui::Text>()) t->text = text;
}

} // namespace iw::game::optionsui

#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerTarget.h"
#include "game/ui/TouchLayout.h"

#include <vector>

namespace iw::ui {
class Button;
class Image;
class Slider;
class Text;
} // namespace iw::ui

namespace iw::game {

class TouchControls;

// The touch layout editor of the settings: the HUD's screen in miniature with the controls of
// one set (robot, bike, flight, pigeon, fork-lift) where they sit in play. Drag one to move it;
// SIZE and OPACITY change the one picked; RESET puts the set back as shipped. Every change is
// kept inside the safe area and stored at once.
class TouchLayoutEditor : public Component {
public:
    Ref<GameObject> panel;  // built into
    Ref<GameObject> backTo; // shown again by DONE
    Ref<TouchControls> controls;

    void awake() override;
    void onEnable() override;

    void SelectSet(int set);
    void Select(int index);
    // Moves the picked control by canvas units of the HUD.
    void MoveSelected(float dx, float dy);
    void SetSize(float scale);
    void SetOpacity(float opacity);
    void ResetClicked();
    void DoneClicked();

    int currentSet() const { return set_; }
    int selected() const { return selected_; }
    // Proxy i's object (for tests and scripts), empty when there is none.
    GameObject* proxy(int i) const;
    // Called by the proxies.
    void dragged(int index, glm::vec2 pixels, float pixelsPerUnit);
    void released();

private:
    void rebuild();
    void layoutProxies();
    void refreshSelection();
    void store();
    TouchLayout::Entry entryOf(int index) const;
    void setEntry(int index, TouchLayout::Entry e);

    int set_ = 0, selected_ = 0;
    float unitsToScreen_ = 1.0f; // miniature units per HUD unit
    bool dirty_ = false;
    TouchLayout working_;
    Ref<GameObject> screen_;
    std::vector<Ref<GameObject>> proxies_;
    Ref<ui::Button> tabs_[5];
    Ref<ui::Slider> size_, opacity_;
    Ref<ui::Text> name_;
};

// One control in the editor's miniature: takes the finger and drags its control.
class TouchLayoutHandle : public Component, public ui::PointerTarget {
public:
    Ref<TouchLayoutEditor> editor;
    int index = 0;
    bool onPointerDown(const ui::PointerEvent& e) override;
    void onPointerDrag(const ui::PointerEvent& e) override;
    void onPointerUp(const ui::PointerEvent& e, bool inside) override;
};

} // namespace iw::game

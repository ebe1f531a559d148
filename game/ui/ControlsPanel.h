#pragma once
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace iw::ui {
class Button;
class Slider;
class Text;
} // namespace iw::ui

namespace iw::game {

// The controls panel of the settings: camera speed and invert-Y, and every action's key and
// pad button, rebound by pressing the new one. A key or button two actions share is shown in
// red on both, with a line naming the other action; RESET brings the shipped table back.
class ControlsPanel : public Component {
public:
    Ref<GameObject> panel;  // built into
    Ref<GameObject> backTo; // shown again by DONE
    static constexpr int kRowsPerPage = 5;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    void SetSensitivity(float value);
    void ToggleInvertY();
    // Waits for the next key (pad: pad button) for the action on row `row` of this page.
    void Rebind(int row, bool pad);
    void CancelRebind();
    void NextPage();
    void PreviousPage();
    void ResetClicked();
    void DoneClicked();

    int page() const { return page_; }
    bool waiting() const { return waitRow_ >= 0; }

private:
    struct Row {
        Ref<GameObject> root;
        Ref<ui::Text> name, padFixed;
        Ref<ui::Button> key, pad;
    };
    void refresh();
    bool captured(const std::string& name, bool pad);
    int pages() const;

    std::vector<Row> rows_;
    Ref<ui::Slider> sensitivity_;
    Ref<ui::Text> sensitivityText_, status_, pageText_;
    Ref<ui::Button> invert_;
    int page_ = 0;
    int waitRow_ = -1;
    bool waitPad_ = false;
};

} // namespace iw::game

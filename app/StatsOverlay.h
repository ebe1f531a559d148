#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

#include <string>

namespace iw::ui {
class Text;
}

namespace iw::app {

// The frame statistics on screen: a small canvas, /FrameStats, over everything in the top
// left corner, refreshed four times a second of real time. F3 (or the `--stats` flag) shows it;
// headless runs lay it out too, so a scenario can check it.
class StatsOverlay : public EngineSystem {
public:
    static constexpr const char* kObjectName = "FrameStats";
    static constexpr const char* kToggleKey = "f3";

    explicit StatsOverlay(bool shown) : shown_(shown) {}

    void setShown(bool on);
    bool shown() const { return shown_; }
    void toggle() { setShown(!shown_); }
    void keyPressed(const std::string& key) {
        if (key == kToggleKey) toggle();
    }

    void lateFrame() override;
    void sceneWillUnload(Scene&) override;
    void sceneLoaded(Scene&) override { unloading_ = false; }
    FrameCost frameCost() const override { return FrameCost::Ui; }

    // The text shown, from the current figures.
    static std::string describe(const FrameStats::Summary& s);

private:
    void build(Scene& s);
    void destroyView();

    bool shown_ = false;
    bool unloading_ = false;
    GameObject* view_ = nullptr;
    Scene* viewScene_ = nullptr;
    Ref<ui::Text> text_;
    double nextRefresh_ = 0;
};

} // namespace iw::app

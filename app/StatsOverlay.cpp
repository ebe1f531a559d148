/*
 * Builds a small canvas of frame figures in the current scene and rewrites its text from the
 * global frame statistics. lateFrame() drives it: it forgets a view made in another scene, builds
 * one if none is left, then refreshes the text when the next refresh is due. The view lives and
 * dies with its scene, so the pointers kept here are cleared at unload, and nothing is built again
 * until sceneLoaded() ends the unloading state.
 */
#include "app/StatsOverlay.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <cstdio>

namespace iw::app {

std::string StatsOverlay::describe(const FrameStats::Summary& s) {
    auto cost = [&s](FrameCost c) { return s.costMs[static_cast<size_t>(c)]; };
    char buf[512];
    // Memory is shown in units of 1024 * 1024 bytes: 52428800 prints as 50 MB.
    std::snprintf(buf, sizeof buf,
                  "frame %.2f ms  (1%% worst %.2f)\n"
                  "logic %.2f  physics %.2f  anim %.2f  ui %.2f  render %.2f ms\n"
                  "%d draw calls  %lld triangles  %.0f MB",
                  s.meanMs, s.worst1Ms, cost(FrameCost::Logic), cost(FrameCost::Physics), cost(FrameCost::Animation),
                  cost(FrameCost::Ui), cost(FrameCost::Render), s.drawCalls, static_cast<long long>(s.triangles),
                  static_cast<double>(s.memoryBytes) / (1024.0 * 1024.0));
    return buf;
}

void StatsOverlay::setShown(bool on) {
    shown_ = on;
    if (!on) destroyView();
    // Zero makes the next lateFrame() that gets through write the text at once.
    nextRefresh_ = 0;
}

void StatsOverlay::destroyView() {
    // The scenes are compared by address first, so viewScene_ is not followed once another scene
    // is current.
    if (view_ && viewScene_ == Scene::current() && !unloading_) viewScene_->destroy(view_);
    view_ = nullptr;
    viewScene_ = nullptr;
    text_ = {};
}

void StatsOverlay::sceneWillUnload(Scene&) {
    // The view goes with the scene.
    unloading_ = true;
    view_ = nullptr;
    viewScene_ = nullptr;
    text_ = {};
}

void StatsOverlay::build(Scene& s) {
    GameObject* root = s.createObject(kObjectName);
    auto* canvas = root->addComponent<ui::Canvas>();
    canvas->sortOrder = 32000; // above the game's screens and the house adverts
    canvas->referenceResolution = {1920.0f, 1080.0f};
    canvas->matchWidthOrHeight = 0.5f;
    GameObject* panel = s.createObject("Panel", root);
    auto* rt = panel->addComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.0f, 1.0f};
    rt->anchoredPosition = {12.0f, -12.0f};
    rt->sizeDelta = {760.0f, 120.0f};
    auto* back = panel->addComponent<ui::Image>();
    back->color = Color{0.0f, 0.0f, 0.0f, 0.55f};
    back->raycastTarget = false;
    GameObject* label = s.createObject("Text", panel);
    auto* lrt = label->addComponent<ui::RectTransform>();
    lrt->anchorMin = {0.0f, 0.0f};
    lrt->anchorMax = {1.0f, 1.0f};
    // The anchors stretch over the panel, so this is relative to its size: 760 x 120 leaves 740 x
    // 108 for the text.
    lrt->sizeDelta = {-20.0f, -12.0f};
    auto* text = label->addComponent<ui::Text>();
    text->fontSize = 26.0f;
    text->color = Color::white();
    text->wrap = false;
    text_ = Ref<ui::Text>(text);
    view_ = root;
    viewScene_ = &s;
}

void StatsOverlay::lateFrame() {
    if (!shown_ || unloading_) return;
    Scene* s = Scene::current();
    if (!s || s->activationSuspended()) return;
    if (view_ && viewScene_ != s) view_ = nullptr;
    if (!view_) build(*s);
    if (Time::unscaledTime() < nextRefresh_) return;
    // Unscaled time keeps the figures moving while game time is slowed or stopped.
    nextRefresh_ = Time::unscaledTime() + 0.25;
    if (ui::Text* t = text_.get()) t->text = describe(FrameStats::global().summary());
}

} // namespace iw::app

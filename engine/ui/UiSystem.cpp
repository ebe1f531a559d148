/*
 * Lays out the canvases, routes touches to controls and produces the mesh drawn over each frame.
 * The object trees are flattened into node and part arrays, which layout walks to give each object
 * its screen rect and to fill drawList_ from bottom to top. Drawing reads that list forwards and
 * raycasts read it backwards, so what is seen on top is touched first. Both go through
 * ensureLayout, which lays out again when the frame number or screen size has changed. A touch
 * that is accepted stays in fingers_ until it is lifted or cancelled.
 */
#include "engine/ui/UiSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Control.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenMetrics.h"
#include "engine/ui/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>

namespace iw::ui {
namespace {
// What the layout does with a component, by its dynamic type. Looked up once per type: the
// layout visits every component of every UI object each frame, and a failing dynamic_cast
// costs hundreds of instructions.
enum class LayoutRole : uint8_t { None, Rect, Graphic, Button };

// Each concrete type gets its own entry, so a class derived from Graphic pays for the casts once
// and is then found by comparing pointers.
LayoutRole roleOf(const Component& c) {
    static std::vector<std::pair<const std::type_info*, LayoutRole>> known;
    const std::type_info* type = &typeid(c);
    for (const auto& [t, role] : known)
        if (t == type) return role;
    LayoutRole role = LayoutRole::None;
    if (dynamic_cast<const RectTransform*>(&c)) role = LayoutRole::Rect;
    else if (dynamic_cast<const Graphic*>(&c)) role = LayoutRole::Graphic;
    else if (dynamic_cast<const Button*>(&c)) role = LayoutRole::Button;
    known.emplace_back(type, role);
    return role;
}

UiSystem* g_ui = nullptr;
}

UiSystem::UiSystem(Window* window) : window_(window) {
    g_ui = this;
    if (window_) screen_ = window_->drawableSize();
}

UiSystem::~UiSystem() {
    detachRenderer();
    // A newer system may have taken over the global pointer, and it must keep it.
    if (g_ui == this) g_ui = nullptr;
}

UiSystem* UiSystem::instance() { return g_ui; }

void UiSystem::setScreenSize(glm::ivec2 size) { screen_ = glm::max(size, glm::ivec2(1)); }

glm::vec2 UiSystem::screenSize() const { return glm::vec2(screen_); }

void UiSystem::setSafeAreaInsets(float left, float top, float right, float bottom) {
    insets_ = glm::max(glm::vec4(left, top, right, bottom), glm::vec4(0.0f));
}

// The y axis points up, so the bottom inset raises min and the top inset lowers max. On a 1000 by
// 500 screen, insets of 40 left, 20 top and 10 bottom give (40, 10) to (1000, 480). Insets larger
// than the screen collapse the rect to zero size instead of inverting it.
Rect UiSystem::safeArea() const {
    glm::vec2 s = screenSize();
    Rect r{{insets_.x, insets_.w}, {s.x - insets_.z, s.y - insets_.y}};
    r.max = glm::max(r.max, r.min);
    return r;
}

float UiSystem::pixelsPerPoint() const {
    return pixelsPerPoint_ > 0 ? pixelsPerPoint_ : ScreenMetrics::pixelsPerPoint(screenSize());
}

void UiSystem::reserveAdvertBanner(BannerEdge edge) {
    if (edge == bannerEdge_) return;
    bannerEdge_ = edge;
    layoutFrame_ = -1; // lay out again before the next draw or touch
}

glm::vec2 UiSystem::bannerPixels() const {
    glm::vec2 px = ScreenMetrics::bannerPixels(screenSize(), pixelsPerPoint());
    float room = safeArea().width();
    // Scales both sides to keep the proportions: an 800 by 100 banner with 400 pixels of room
    // becomes 400 by 50.
    return px.x > room && room > 0 ? px * (room / px.x) : px;
}

glm::vec2 UiSystem::advertStrip() const {
    if (bannerEdge_ == BannerEdge::None) return glm::vec2(0.0f);
    float h = bannerPixels().y;
    return bannerEdge_ == BannerEdge::Top ? glm::vec2(h, 0.0f) : glm::vec2(0.0f, h);
}

Rect UiSystem::rootRectFor(const Canvas& c) const {
    Rect r = c.respectSafeArea ? safeArea() : Rect{{0, 0}, screenSize()};
    if (!c.avoidAdverts) return r;
    Rect safe = safeArea();
    glm::vec2 strip = advertStrip();
    // The strip is measured from the safe area's edge even when the canvas ignores the safe area.
    // With safe.max.y at 480 and a top strip of 50, such a canvas ends at 430. Its left and right
    // edges still reach the screen's.
    r.max.y = std::min(r.max.y, safe.max.y - strip.x);
    r.min.y = std::max(r.min.y, safe.min.y + strip.y);
    r.max.y = std::max(r.max.y, r.min.y);
    return r;
}

void UiSystem::attachRenderer(Renderer& renderer) {
    detachRenderer();
    renderer_ = &renderer;
    // The callback captures this, so the overlay has to be removed before the system goes away;
    // the destructor does that through detachRenderer.
    renderer.addOverlay(this, [this](glm::ivec2 size) { drawOverlay(size); });
}

void UiSystem::detachRenderer() {
    // The renderer may already be gone at shutdown; it took its overlays with it.
    if (renderer_ && Renderer::instance() == renderer_) renderer_->removeOverlay(this);
    renderer_ = nullptr;
    gl_.reset();
}

void UiSystem::pollInput() {
    // Updated before the event is raised, so listeners see this frame's size.
    if (window_) screen_ = glm::max(window_->drawableSize(), glm::ivec2(1));
    frameStarted.raise();
}

void UiSystem::sceneWillUnload(Scene&) {
    // Comes first, while the targets can still receive their release.
    cancelPointers();
    drawList_.clear();
    // A later scene may reuse the addresses of this one's canvases and objects.
    flattened_.clear();
    layoutFrame_ = -1;
}

void UiSystem::ensureLayout() {
    // A rect changed after this frame's layout is not noticed here; lateFrame calls layout
    // directly and so picks up such changes.
    if (layoutFrame_ != Time::frameCount() || layoutScreen_ != screen_) layout();
}

void UiSystem::layout() {
    drawList_.clear();
    layoutFrame_ = Time::frameCount();
    layoutScreen_ = screen_;
    glm::vec2 screen = screenSize();
    const std::vector<Canvas*> canvases = Canvas::drawOrder();
    if (!flattenedIsCurrent(canvases)) flatten(canvases);
    for (const Flattened& f : flattened_) {
        Canvas* c = f.canvas;
        Rect root = rootRectFor(*c);
        float scale = c->scaleFactorFor(screen, pixelsPerPoint());
        c->setLayout(root, scale);
        layoutCanvas(f, root, scale);
    }
}

bool UiSystem::flattenedIsCurrent(const std::vector<Canvas*>& canvases) const {
    if (canvases.size() != flattened_.size()) return false;
    for (size_t i = 0; i < canvases.size(); ++i) {
        const Flattened& f = flattened_[i];
        // The canvas pointer is compared first, so the stored scene is read only when its canvas
        // is still in the list. Comparing by position also catches a change in draw order.
        if (f.canvas != canvases[i] || f.version != f.scene->hierarchyVersion()) return false;
    }
    return true;
}

void UiSystem::flatten(const std::vector<Canvas*>& canvases) {
    flattened_.clear();
    nodes_.clear();
    parts_.clear();
    for (Canvas* c : canvases) {
        const Scene& scene = c->gameObject().scene();
        const auto first = static_cast<uint32_t>(nodes_.size());
        flattenObject(c->gameObject(), kNoParent);
        flattened_.push_back({c, &scene, scene.hierarchyVersion(), first, static_cast<uint32_t>(nodes_.size())});
    }
    // Sized here once, so layoutCanvas can index both arrays by node without growing them.
    nodeRects_.resize(nodes_.size());
    nodeFrames_.resize(nodes_.size());
}

// Writes a node before its children, so a parent's index is always lower than theirs. Inactive
// objects are left out with their whole subtree. An object's parts are added before the recursion,
// which keeps them in one unbroken range.
void UiSystem::flattenObject(GameObject& o, uint32_t parent) {
    if (!o.activeInHierarchy()) return;
    const auto index = static_cast<uint32_t>(nodes_.size());
    Node n{&o, nullptr, parent, 0, static_cast<uint32_t>(parts_.size()), 0};
    Graphic* own = nullptr;
    for (auto& comp : o.components()) {
        if (comp->destroyed()) continue;
        const LayoutRole role = roleOf(*comp);
        if (role == LayoutRole::Rect && !n.rect) n.rect = static_cast<RectTransform*>(comp.get());
        if (role == LayoutRole::Graphic && !own) own = static_cast<Graphic*>(comp.get());
        if (role == LayoutRole::Graphic || role == LayoutRole::Button) parts_.push_back({comp.get(), role == LayoutRole::Button, nullptr});
    }
    // Done after the component loop because a Button may come before its Graphic. It stays null if
    // the object has none.
    for (size_t i = n.firstPart; i < parts_.size(); ++i)
        if (parts_[i].isButton) parts_[i].ownGraphic = own;
    n.partEnd = static_cast<uint32_t>(parts_.size());
    nodes_.push_back(n);
    for (Transform* child : o.transform().children()) flattenObject(child->gameObject(), index);
    // Written through the index because the recursion may have reallocated nodes_, and n is only a
    // copy.
    nodes_[index].end = static_cast<uint32_t>(nodes_.size());
}

Rect UiSystem::bleedToScreen(Rect r, const Rect& canvas) const {
    constexpr float kTouch = 0.5f; // pixels: an edge laid out on the canvas's edge
    const glm::vec2 full = screenSize();
    for (int axis = 0; axis < 2; ++axis) {
        // Edges only move outwards. On a canvas starting at x = 40, a left edge at 40.3 moves to
        // 0, while one at 60 stays.
        if (std::abs(r.min[axis] - canvas.min[axis]) <= kTouch) r.min[axis] = std::min(r.min[axis], 0.0f);
        if (std::abs(r.max[axis] - canvas.max[axis]) <= kTouch) r.max[axis] = std::max(r.max[axis], full[axis]);
    }
    return r;
}

// Runs front to back, so a parent's rect and frame are ready before its children read them. The
// canvas's own object takes rootRect as it is, whatever its RectTransform or scale says.
void UiSystem::layoutCanvas(const Flattened& fl, const Rect& rootRect, float unit) {
    for (uint32_t i = fl.firstNode; i < fl.nodeEnd;) {
        const Node& n = nodes_[i];
        GameObject& o = *n.object;
        if (!o.activeInHierarchy()) {
            // Jumps over the whole subtree, whose stored rects would otherwise be left from an
            // earlier pass.
            i = n.end;
            continue;
        }
        const bool isRoot = n.parent == kNoParent;
        const Rect& parent = isRoot ? rootRect : nodeRects_[n.parent];
        Affine f = isRoot ? Affine{} : nodeFrames_[n.parent];
        RectTransform* rt = n.rect;
        Rect lr = parent;
        if (isRoot) lr = rootRect;
        else if (rt && rt->enabled()) lr = rt->computeRect(parent, unit);
        if (!isRoot) {
            glm::vec2 s(o.transform().localScale());
            if (s != glm::vec2(1.0f)) {
                glm::vec2 pivot = rt ? lr.at(rt->pivot) : lr.center();
                // Scales about the pivot, and t must be updated before k because it needs the old
                // k. Starting from the identity, with pivot 100 and scale 0.5, t becomes 50 and k
                // 0.5: 100 stays at 100 and 120 lands on 110.
                f.t = f.t + f.k * pivot * (1.0f - s);
                f.k = f.k * s;
            }
        }
        // A negative scale swaps the corners, so they are sorted again.
        glm::vec2 a = f.apply(lr.min), b = f.apply(lr.max);
        Rect screen{glm::min(a, b), glm::max(a, b)};
        // Only the screen rect grows. Children are still laid out in the unextended lr, so their
        // positions do not shift.
        if (rt && rt->bleed && !isRoot) screen = bleedToScreen(screen, rootRect);
        glm::vec2 pixelScale = glm::abs(f.k) * unit;
        if (rt) rt->setLayout(lr, screen, pixelScale, layoutFrame_);
        for (uint32_t p = n.firstPart; p < n.partEnd; ++p) {
            const Part& part = parts_[p];
            Component* c = part.component;
            // The flattened list holds disabled components too, so this is tested in every layout.
            if (c->destroyed() || !c->enabled()) continue;
            if (part.isButton) {
                static_cast<Button*>(c)->applyTint(part.ownGraphic);
            } else {
                auto* g = static_cast<Graphic*>(c);
                g->setLayout(screen, pixelScale);
                drawList_.push_back(g);
            }
        }
        nodeRects_[i] = lr;
        nodeFrames_[i] = f;
        ++i;
    }
}

const std::vector<Graphic*>& UiSystem::drawList() {
    ensureLayout();
    return drawList_;
}

std::vector<Graphic*> UiSystem::raycastAll(glm::vec2 p) {
    ensureLayout();
    std::vector<Graphic*> out;
    for (auto it = drawList_.rbegin(); it != drawList_.rend(); ++it) {
        Graphic* g = *it;
        // The active state is checked again because an object may have been switched off since the
        // layout.
        if (g->raycastTarget && g->isActiveAndEnabled() && g->rect().contains(p)) out.push_back(g);
    }
    return out;
}

Graphic* UiSystem::raycast(glm::vec2 p) {
    ensureLayout();
    for (auto it = drawList_.rbegin(); it != drawList_.rend(); ++it) {
        Graphic* g = *it;
        if (g->raycastTarget && g->isActiveAndEnabled() && g->rect().contains(p)) return g;
    }
    return nullptr;
}

// Walks up from the graphic and takes the first live, enabled target, so a touch on a label
// reaches the button that holds it. A disabled control is passed over, and the touch may then go
// to one further up. The canvas's own object is still searched before the walk stops.
Component* UiSystem::touchTargetOf(Graphic& g) {
    for (Transform* t = &g.transform(); t; t = t->parent()) {
        for (auto& comp : t->gameObject().components()) {
            Component* c = comp.get();
            if (c->destroyed() || !c->isActiveAndEnabled()) continue;
            if (dynamic_cast<PointerTarget*>(c) || dynamic_cast<Control*>(c)) return c;
        }
        // A touch does not leave its canvas.
        if (t->gameObject().getComponent<Canvas>()) break;
    }
    return nullptr;
}

// Phase 1 is a drag and phase 2 a release. A Control hears only the release, and a component that
// is both is treated as a PointerTarget.
void UiSystem::send(Component* target, const PointerEvent& e, int phase, bool inside) {
    if (auto* pt = dynamic_cast<PointerTarget*>(target)) {
        if (phase == 1) pt->onPointerDrag(e);
        else if (phase == 2) pt->onPointerUp(e, inside);
    } else if (auto* ctl = dynamic_cast<Control*>(target)) {
        if (phase == 2) ctl->pointerUp(inside);
    }
}

bool UiSystem::pointerDown(int id, glm::vec2 p) {
    if (fingers_.count(id)) pointerUp(id, p); // a lost lift: end the old touch first
    Graphic* g = raycast(p);
    if (!g) return false;
    Component* target = touchTargetOf(*g);
    // A graphic with no control behind it still blocks the touch, as does a control that refuses
    // it.
    if (!target) return true;
    PointerEvent e{id, p, p, {0, 0}};
    bool accepted = false;
    if (auto* pt = dynamic_cast<PointerTarget*>(target)) accepted = pt->onPointerDown(e);
    else if (auto* ctl = dynamic_cast<Control*>(target)) accepted = ctl->pointerDown();
    // A refused touch is not recorded, so its later moves and lift are ignored.
    if (accepted) fingers_[id] = Finger{Ref<Component>(target), p, p};
    return true;
}

void UiSystem::pointerMove(int id, glm::vec2 p) {
    auto it = fingers_.find(id);
    if (it == fingers_.end()) return;
    Finger& f = it->second;
    PointerEvent e{id, p, f.press, p - f.last};
    // Updated before the send, because a handler may cancel the touch and leave f dangling.
    f.last = p;
    if (Component* target = f.target.get()) send(target, e, 1, true);
}

void UiSystem::pointerUp(int id, glm::vec2 p) {
    auto it = fingers_.find(id);
    if (it == fingers_.end()) return;
    Finger f = it->second;
    // The finger is copied and erased before the handler runs, so the handler sees it as free and
    // may start a new touch with the same id.
    fingers_.erase(it);
    Component* target = f.target.get();
    if (!target) return;
    Graphic* g = raycast(p);
    // The top-most graphic must lead back to the same target. Lifting over a button's own label
    // counts as inside, but lifting over a panel that now covers the button does not.
    bool inside = g && touchTargetOf(*g) == target;
    send(target, PointerEvent{id, p, f.press, p - f.last}, 2, inside);
}

void UiSystem::cancelPointers() {
    // Moved out first, so handlers that call back into the pointer methods cannot disturb this
    // loop. Every release is sent with inside false.
    auto fingers = std::move(fingers_);
    fingers_.clear();
    for (auto& [id, f] : fingers)
        if (Component* target = f.target.get()) send(target, PointerEvent{id, f.last, f.press, {0, 0}}, 2, false);
}

Component* UiSystem::pointerOwner(int id) const {
    auto it = fingers_.find(id);
    return it == fingers_.end() ? nullptr : it->second.target.get();
}

void UiSystem::buildMesh(UiMesh& mesh) {
    ensureLayout();
    mesh.clear();
    int drawn = 0;
    for (Graphic* g : drawList_) {
        size_t before = mesh.vertices().size();
        g->buildMesh(mesh);
        // Graphics that add no vertices are not counted as drawn.
        if (mesh.vertices().size() != before) ++drawn;
    }
    stats_.graphics = drawn;
    stats_.vertices = static_cast<int>(mesh.vertices().size());
    stats_.drawCalls = static_cast<int>(mesh.batches().size());
}

void UiSystem::drawOverlay(glm::ivec2 size) {
    // The size of the frame being drawn wins over the polled one, and the change makes buildMesh
    // lay out again before any geometry is made.
    if (size != screen_) setScreenSize(size);
    buildMesh(mesh_);
    if (mesh_.vertices().empty()) return;
    // Created on the first frame with something to draw, so a system without a renderer makes no
    // GL objects.
    if (!gl_) gl_ = std::make_unique<UiRenderer>();
    gl_->draw(mesh_, size);
}

} // namespace iw::ui

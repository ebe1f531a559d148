#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UiMesh.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace iw {
class Renderer;
class Window;
class Component;
class GameObject;
} // namespace iw

namespace iw::ui {

class Canvas;
class RectTransform;
class Graphic;
class UiRenderer;

struct UiStats {
    int graphics = 0;  // drawn last frame
    int vertices = 0;
    int drawCalls = 0;
};

// The canvas UI's part of the frame. Lays out every live canvas after lateUpdate and tweens
// (so animated buttons are drawn and touched where they are), hands touches to the controls
// under them, and draws the canvases as the renderer's overlay. Headless it does everything
// but the drawing, so scenarios and tests touch the same rects a player would.
//
// Screen space: pixels of the drawn frame, origin at the bottom-left, y up. A finger owns the
// control it went down on until it is lifted; other fingers press other controls meanwhile.
class UiSystem : public EngineSystem {
public:
    static constexpr int kMouse = -1; // the mouse is one more finger

    // With a window the screen follows its drawable size; without one, setScreenSize.
    explicit UiSystem(Window* window = nullptr);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;
    static UiSystem* instance();

    void setScreenSize(glm::ivec2 size);
    glm::vec2 screenSize() const;
    // Insets in pixels (notch, rounded corners, gesture bar); canvases keep inside them.
    void setSafeAreaInsets(float left, float top, float right, float bottom);
    Rect safeArea() const;
    // Points are the platform's density-independent pixels; 0 derives them from the screen size.
    void setPixelsPerPoint(float ppp) { pixelsPerPoint_ = ppp > 0 ? ppp : 0.0f; }
    float pixelsPerPoint() const;
    // A standard advert banner shows along the safe area's top (+1) or bottom (-1) edge, or
    // none (0); canvases that avoid adverts lay out in the rest of the safe area.
    enum class BannerEdge { None, Top, Bottom };
    void reserveAdvertBanner(BannerEdge edge);
    BannerEdge advertBannerEdge() const { return bannerEdge_; }
    // The banner's size in pixels for this screen, and the strip kept for it (top, bottom).
    glm::vec2 bannerPixels() const;
    glm::vec2 advertStrip() const;
    // The rect a canvas lays out in: the safe area (or the screen) less the advert strip.
    Rect rootRectFor(const Canvas& canvas) const;

    // Draws the canvases over every frame of `renderer`.
    void attachRenderer(Renderer& renderer);
    void detachRenderer();

    void layout();
    // Graphics in draw order (bottom first) as of the last layout.
    const std::vector<Graphic*>& drawList();
    Graphic* raycast(glm::vec2 p);
    std::vector<Graphic*> raycastAll(glm::vec2 p); // top-most first
    // The component a touch on `g` goes to: a PointerTarget or a Control on it or its parents.
    static Component* touchTargetOf(Graphic& g);

    // Returns true when the UI took the touch (it hit a raycast target), so free camera drags
    // start only on empty screen.
    bool pointerDown(int id, glm::vec2 p);
    void pointerMove(int id, glm::vec2 p);
    void pointerUp(int id, glm::vec2 p);
    void cancelPointers();
    Component* pointerOwner(int id) const;
    bool pointerIsDown(int id) const { return fingers_.count(id) > 0; }

    // Canvas geometry of the current layout, without GL (benchmarks, tests).
    void buildMesh(UiMesh& mesh);
    const UiStats& stats() const { return stats_; }

    // Raised at the input step of every frame, before or after that frame's touches arrive
    // (widgets with per-frame values clear them here unless already written this frame).
    static inline Event<> frameStarted;

    void pollInput() override;
    void lateFrame() override { layout(); }
    FrameCost frameCost() const override { return FrameCost::Ui; }
    void sceneWillUnload(Scene&) override;

private:
    struct Finger {
        Ref<Component> target;
        glm::vec2 press{0.0f}, last{0.0f};
    };
    struct Affine {
        glm::vec2 k{1.0f}, t{0.0f};
        glm::vec2 apply(glm::vec2 p) const { return k * p + t; }
    };
    // The live UI objects under the canvases, flattened depth first with what the layout does
    // with each of their components. Built again only when a canvas comes or goes or the
    // hierarchy of a canvas's scene changes (Scene::hierarchyVersion: activation, parents,
    // components), so a frame's layout does no per-component type tests.
    struct Part {
        Component* component;
        bool isButton;       // else a Graphic
        Graphic* ownGraphic; // a button's default graphic: the first Graphic on its object
    };
    struct Node {
        GameObject* object;
        RectTransform* rect; // the first live RectTransform, or null
        uint32_t parent;     // kNoParent for a canvas's own object
        uint32_t end;        // one past the last node of its subtree
        uint32_t firstPart, partEnd;
    };
    struct Flattened {
        Canvas* canvas;
        const Scene* scene;
        uint64_t version;
        uint32_t firstNode, nodeEnd;
    };
    static constexpr uint32_t kNoParent = ~0u;
    void ensureLayout();
    bool flattenedIsCurrent(const std::vector<Canvas*>& canvases) const;
    void flatten(const std::vector<Canvas*>& canvases);
    void flattenObject(GameObject& o, uint32_t parent);
    Rect bleedToScreen(Rect r, const Rect& canvas) const;
    void layoutCanvas(const Flattened& f, const Rect& rootRect, float unit);
    void drawOverlay(glm::ivec2 size);
    void send(Component* target, const PointerEvent& e, int phase, bool inside);

    Window* window_ = nullptr;
    Renderer* renderer_ = nullptr;
    glm::ivec2 screen_{1280, 720};
    glm::vec4 insets_{0.0f}; // left, top, right, bottom
    BannerEdge bannerEdge_ = BannerEdge::None;
    float pixelsPerPoint_ = 0.0f;
    std::vector<Graphic*> drawList_;
    std::vector<Flattened> flattened_;
    std::vector<Node> nodes_;
    std::vector<Part> parts_;
    std::vector<Rect> nodeRects_;   // per node, this frame: its layout rect
    std::vector<Affine> nodeFrames_; // and the scale its children are drawn through
    int64_t layoutFrame_ = -1;
    glm::ivec2 layoutScreen_{0};
    std::map<int, Finger> fingers_;
    std::unique_ptr<UiRenderer> gl_;
    UiMesh mesh_;
    UiStats stats_;
};

} // namespace iw::ui

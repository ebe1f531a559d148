#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Rect.h"
#include "game/ui/TouchLayout.h"

#include <array>
#include <string>
#include <vector>

namespace iw::ui {
class Canvas;
}

namespace iw::game {

// The HUD's on-screen controls by control set, laid out as the player arranged them
// (TouchLayout) and kept inside the safe area of their canvas on every screen. The editor in
// the settings shows the same sets and asks here where each control would sit.
class TouchControls : public Component {
public:
    static constexpr const char* kSetNames[] = {"robot", "bike", "flight", "pigeon", "forkLift"};
    static constexpr int kSets = 5;

    std::vector<Ref<GameObject>> robot, bike, flight, pigeon, forkLift;
    // While it is active, controls the pigeon shares with the flight set follow the pigeon's layout.
    Ref<GameObject> pigeonBody;

    const std::vector<Ref<GameObject>>& set(int index) const;
    static std::string key(int set, const GameObject& control);

    // A control's rect in its canvas's units for an entry, and the canvas area (the safe area
    // in units) it is kept inside; false when it has no canvas or RectTransform.
    struct Placement {
        ui::Rect area, rect;
    };
    bool place(const GameObject& control, const TouchLayout::Entry& entry, Placement& out);
    // The entry moved (and, if it cannot fit, shrunk) so that the control stays inside its area.
    TouchLayout::Entry keptInside(const GameObject& control, TouchLayout::Entry entry);
    // Lays every control out now from TouchLayout::current().
    void applyNow();

protected:
    void awake() override;
    void update() override;

private:
    struct Default {
        Ref<GameObject> object;
        glm::vec2 anchoredPosition{0.0f};
        glm::vec3 scale{1.0f};
        std::vector<std::pair<Ref<Component>, float>> opacities; // every graphic of the control
    };
    Default* defaults(const GameObject& control);
    void captureDefaults();
    std::vector<Default> defaults_;
    struct Seen {
        uint64_t revision = 0;
        glm::vec2 screen{0.0f};
        ui::Rect area;
        bool pigeon = false;
        bool operator==(const Seen&) const = default;
    } seen_;
};

} // namespace iw::game

#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace iw {
class MeshRenderer;
}

namespace iw::kits {

// Fades the props that come between its camera and the body it watches. The camera's own
// collision pulls it in before walls and anything its rays meet; a thin prop can still stand
// across the view of the body (a lamp post beside the line, a tree over the shoulder). Each
// frame this casts from the camera to a few points of the target; a collider on those lines
// whose object, or an ancestor, carries one of `fadeTags` has that tagged object's renderers
// eased to `fadedAlpha`, and back once the view is clear. Buildings and the ground carry no
// such tag and never fade.
class OccluderFade : public Component {
public:
    Ref<GameObject> target;
    std::vector<std::string> fadeTags{"Prop"};
    // Heights above the target's origin looked at (feet, middle, head of a 4.6 m robot).
    std::vector<float> lookHeights{0.6f, 2.3f, 4.2f};
    float fadedAlpha = 0.25f;
    float fadeTime = 0.2f;    // seconds from solid to faded and back
    int layers = ~(1 << 2);   // all but "Ignore Raycast"

    // How solid a prop is drawn now (1: as authored); 1 for a prop this never faded.
    float alphaOf(const GameObject& prop) const;
    size_t fadingCount() const { return fades_.size(); }

protected:
    void lateUpdate() override;
    void onDisable() override;

private:
    struct Part {
        Ref<MeshRenderer> renderer;
        float alpha = 1.0f;      // its authored alpha
        bool transparent = false; // whether it was drawn blended before
    };
    struct Fade {
        Ref<GameObject> prop;
        std::vector<Part> parts;
        float alpha = 1.0f;
        bool blocking = false;
    };

    GameObject* propOf(GameObject* hit) const;
    Fade& fadeFor(GameObject& prop);
    static void apply(Fade& f);
    static void restore(Fade& f);

    std::vector<Fade> fades_;
};

} // namespace iw::kits

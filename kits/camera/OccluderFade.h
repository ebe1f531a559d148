#pragma once
#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace iw {
class Collider;
class Frustum;
class MeshRenderer;
} // namespace iw

namespace iw::kits {

// Props merged into static batches have no renderers of their own: the tagged object holding
// their colliders carries one of these (or an ancestor does), which names the prop a collider
// belongs to and draws that prop see-through on request. It also answers which of its props
// stand in a view (some have no collider at all: those on a walkway).
class MergedProps {
public:
    virtual ~MergedProps();
    // -1 for a collider that is none of its props.
    virtual int propOf(const Collider& c) const = 0;
    virtual void propsIn(const Frustum& view, std::vector<int>& out) const = 0;
    // 1 draws it as authored again.
    virtual void setPropAlpha(int prop, float alpha) = 0;
    // Every one alive (on components: only those active take part).
    static const std::vector<MergedProps*>& all();

protected:
    MergedProps();
};

// Fades the props that come between its camera and the body it watches. The camera's own
// collision pulls it in before walls and anything its rays meet; a thin prop can still stand
// across the view of the body (a lamp post beside the line, a tree over the shoulder). Each
// frame this casts from the camera to a few points of the target; a collider on those lines
// whose object, or an ancestor, carries one of `fadeTags` has that tagged object's renderers
// eased to `fadedAlpha`, and back once the view is clear. Buildings and the ground carry no
// such tag and never fade. With a Camera beside it, what stands in its view nearer than the
// target fades too (`viewSweep`): a lamp post just before the lens hides half the fight even
// when it is off the lines to the target.
class OccluderFade : public Component {
public:
    Ref<GameObject> target;
    std::vector<std::string> fadeTags{"Prop"};
    // Heights above the target's origin looked at (feet, middle, head of a 4.6 m robot).
    std::vector<float> lookHeights{0.6f, 2.3f, 4.2f};
    float fadedAlpha = 0.25f;
    float fadeTime = 0.2f;    // seconds from solid to faded and back
    int layers = ~(1 << 2);   // all but "Ignore Raycast"
    bool viewSweep = true;
    // Width over height assumed for the sweep: the widest screen the game lays out for, so
    // nothing in view is missed on it; on narrower ones the extra is off screen anyway.
    float sweepAspect = 20.0f / 9.0f;

    // How solid a prop is drawn now (1: as authored); 1 for a prop this never faded.
    float alphaOf(const GameObject& prop) const;
    // The same for a prop merged into a batch, by the number its MergedProps gives it.
    float alphaOf(const GameObject& holder, int prop) const;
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
        int merged = -1;             // the prop's number when `owner` draws it
        MergedProps* owner = nullptr; // lives on `prop` or an ancestor
        std::vector<Part> parts;
        float alpha = 1.0f;
        bool blocking = false;
    };

    // The view between the lens and the target's depth.
    struct Slice {
        glm::mat4 view{1.0f};
        float fov = 0.0f, nearPlane = 0.0f, depth = 0.0f; // fov in radians, vertical
        float tanHalfFov = 0.0f;
    };

    GameObject* propOf(GameObject* hit) const;
    MergedProps* ownerAbove(GameObject& prop) const;
    void block(const Collider& hit);
    std::optional<Slice> sliceTo(GameObject& body) const;
    float reachOf(const Slice& slice) const;
    GameObject* fadingProp(const Collider& c) const;
    bool nearbyMayMeet(const glm::vec3& eye, const glm::vec3& from, const glm::vec3& to, float reach) const;
    void lookAt(const glm::vec3& eye, const glm::vec3& point, const Slice* slice);
    void sweepView(const Slice& slice);
    Fade& fadeFor(GameObject& prop, int merged, MergedProps* owner);
    static void apply(Fade& f);
    static void restore(Fade& f);

    std::vector<Fade> fades_;
    // The objects holding a MergedProps, gathered each frame.
    std::vector<std::pair<Component*, MergedProps*>> holders_;
    std::vector<int> inView_;
    struct Nearby {
        Collider* collider;
        Bounds box;
    };
    std::vector<Nearby> nearby_; // what could fade of what the sphere round the slice met this frame
};

} // namespace iw::kits

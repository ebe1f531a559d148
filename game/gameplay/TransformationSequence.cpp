/*
 * Plays a timed swap between two body models by scaling and rotating their mesh objects. play()
 * shows both shapes and records each part's authored local pose with a start delay; update()
 * derives every pose from those records and the progress t_, so the parts do not drift from frame
 * to frame. The same progress drives one camera's field of view and the size of the flash.
 * finish() writes the recorded poses back before clearing them, so a restart and a disable both go
 * through it.
 */
#include "game/gameplay/TransformationSequence.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

namespace iw::game {

static const auto reg = registerComponent<TransformationSequence>("TransformationSequence", [](TypeBuilder<TransformationSequence>& t) {
    t.field("robotShape", &TransformationSequence::robotShape)
        .field("vehicleShape", &TransformationSequence::vehicleShape)
        .field("sparks", &TransformationSequence::sparks)
        .field("flash", &TransformationSequence::flash)
        .field("cameras", &TransformationSequence::cameras)
        .field("duration", &TransformationSequence::duration)
        .field("pushIn", &TransformationSequence::pushIn)
        .field("flashSize", &TransformationSequence::flashSize)
        .op("ToVehicle", &TransformationSequence::ToVehicle)
        .op("ToRobot", &TransformationSequence::ToRobot);
});

namespace {
// The clamp lets callers pass progress from outside 0..1. smooth(0.25) gives 0.0625 * 2.5, about
// 0.16.
float smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get(); g && g->activeSelf() != on) g->setActive(on);
}
} // namespace

// A delay is half the part's distance from a point 1.5 above the shape, relative to the farthest
// part, so it lies in 0..0.5 and pose() has moved every part fully by progress 1. Parts at
// distances 1 and 2 get delays 0.25 and 0 with farthestFirst, otherwise 0.25 and 0.5.
std::vector<TransformationSequence::Part> TransformationSequence::collect(GameObject* shape, bool farthestFirst) const {
    std::vector<Part> parts;
    if (!shape) return parts;
    const glm::vec3 centre = shape->transform().position() + glm::vec3(0, 1.5f, 0);
    std::vector<float> dist;
    for (MeshRenderer* r : shape->getComponentsInChildren<MeshRenderer>(true)) {
        GameObject& o = r->gameObject();
        // An object with several renderers is recorded once, as the pose belongs to the object.
        if (std::any_of(parts.begin(), parts.end(), [&](const Part& p) { return p.object.get() == &o; })) continue;
        Part p;
        p.object.reset(&o);
        p.scale = o.transform().localScale();
        p.rotation = o.transform().localRotation();
        parts.push_back(p);
        dist.push_back(glm::distance(o.transform().position(), centre));
    }
    // The lower bound keeps the division below defined when every part sits on the centre.
    const float far = dist.empty() ? 1.0f : std::max(*std::max_element(dist.begin(), dist.end()), 1e-3f);
    for (size_t i = 0; i < parts.size(); ++i) {
        const float d = dist[i] / far;
        parts[i].delay = 0.5f * (farthestFirst ? 1.0f - d : d);
    }
    return parts;
}

void TransformationSequence::pose(std::vector<Part>& parts, float progress, bool folding) const {
    for (Part& p : parts) {
        GameObject* o = p.object.get();
        if (!o) continue;
        // Each part moves over half of the phase, starting at its delay.
        const float moved = smooth((progress - p.delay) / 0.5f);
        const float own = folding ? 1.0f - moved : moved; // 1: as authored, 0: folded away
        // A folded part keeps 2 % of its size; a scale of zero would leave its transform without
        // an inverse.
        const float s = std::max(own, 0.02f);
        o->transform().setLocalScale(p.scale * s);
        o->transform().setLocalRotation(p.rotation * glm::angleAxis((1.0f - own) * 1.6f, glm::vec3(1, 0, 0)));
    }
}

void TransformationSequence::play(bool toVehicle) {
    // Completing a running sequence first lets collect() read authored poses instead of
    // half-folded ones.
    if (playing_) finish();
    leavingShape_ = toVehicle ? robotShape : vehicleShape;
    arrivingShape_ = toVehicle ? vehicleShape : robotShape;
    show(leavingShape_, true);
    show(arrivingShape_, true);
    leaving_ = collect(leavingShape_.get(), true);
    arriving_ = collect(arrivingShape_.get(), false);
    // Folded at once, so the arriving body does not stand at full size before the first update().
    pose(arriving_, 0.0f, false);
    pushed_ = {};
    for (const Ref<Camera>& c : cameras)
        if (Camera* cam = c.get(); cam && cam->gameObject().activeInHierarchy() && cam->enabled()) {
            pushed_ = c;
            // finish() has already undone an earlier push, so this reads the camera's own value.
            baseFov_ = cam->fieldOfView;
            break;
        }
    show(sparks, true);
    t_ = 0;
    playing_ = true;
}

void TransformationSequence::update() {
    if (!playing_) return;
    // Durations under 0.05 s count as 0.05, which rules out a division by zero. The cap makes t_
    // land on exactly 1, the value that ends the sequence.
    t_ = std::min(1.0f, t_ + Time::deltaTime() / std::max(duration, 0.05f));
    // The leaving body folds over the first 60 %, the arriving one unfolds over the last 60 %.
    pose(leaving_, t_ / 0.6f, true);
    // Negative progress before t_ = 0.4 is clamped in smooth() and keeps this body folded. At t_ =
    // 0.5 the leaving body is at 0.83 and this one at 0.17.
    pose(arriving_, (t_ - 0.4f) / 0.6f, false);
    const float bell = std::sin(3.14159265f * t_); // 0 at both ends, 1 at the turn
    if (Camera* cam = pushed_.get()) cam->fieldOfView = baseFov_ - pushIn * bell;
    if (GameObject* f = flash.get()) {
        // A triangle around the middle, above zero only between 0.28 and 0.72. At t_ = 0.39 it is
        // 0.5, half of flashSize.
        const float swell = std::max(0.0f, 1.0f - std::abs(t_ - 0.5f) / 0.22f);
        f->setActive(swell > 0.0f);
        f->transform().setLocalScale(glm::vec3(flashSize * swell));
    }
    if (t_ >= 1.0f) finish();
}

void TransformationSequence::finish() {
    pose(leaving_, 0.0f, true); // restored, then hidden: the next change starts from the model's pose
    pose(arriving_, 1.0f, false);
    show(leavingShape_, false);
    show(sparks, false);
    show(flash, false);
    if (Camera* cam = pushed_.get()) cam->fieldOfView = baseFov_;
    pushed_ = {};
    leaving_.clear();
    arriving_.clear();
    playing_ = false;
    t_ = 1.0f;
}

// Ending early completes the swap, so neither the parts nor the field of view stay half changed.
void TransformationSequence::onDisable() {
    if (playing_) finish();
}

} // namespace iw::game

/*
 * On awake, copies each clip of a model file, rewrites its track paths so they start below the
 * rig's root, and merges it into the ClipPlayer on the same object; without a player or a model
 * name it does nothing, and a failed load is logged and leaves the count at 0.
 */
#include "engine/model/ModelClips.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/model/ModelData.h"

#include <algorithm>

namespace iw {

static const auto reg = registerComponent<ModelClips>("ModelClips", [](TypeBuilder<ModelClips>& t) {
    t.field("model", &ModelClips::model).field("root", &ModelClips::root).field("loopClips", &ModelClips::loopClips);
});

void ModelClips::awake() {
    auto* player = getComponent<ClipPlayer>();
    if (!player || model.empty()) return;
    std::shared_ptr<const ModelData> data;
    try {
        data = ModelData::load(model);
    } catch (const std::exception& e) {
        log::error("{}: {}", gameObject().path(), e.what());
        return;
    }
    // The slash is part of the prefix, so with root "Rig" a path like "RigB/Arm" is left alone.
    const std::string prefix = root.empty() ? std::string() : root + "/";
    // Taken by value: the loaded ModelData is shared, so its own clips must not be edited.
    for (AnimationClip c : data->clips) {
        for (ClipTrack& t : c.tracks) {
            if (t.path == root) t.path.clear();
            else if (!prefix.empty() && t.path.compare(0, prefix.size(), prefix) == 0) t.path.erase(0, prefix.size());
        }
        if (std::find(loopClips.begin(), loopClips.end(), c.name) != loopClips.end()) c.wrap = WrapMode::Loop;
        player->mergeClip(std::move(c));
        ++merged_;
    }
}

} // namespace iw

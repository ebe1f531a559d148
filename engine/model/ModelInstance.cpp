#include "engine/model/ModelInstance.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/model/ModelData.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>

namespace iw {

static const auto reg = registerComponent<ModelInstance>("ModelInstance", [](TypeBuilder<ModelInstance>& t) {
    t.field("model", &ModelInstance::model)
        .field("castShadows", &ModelInstance::castShadows)
        .field("animate", &ModelInstance::animate)
        .field("loopClips", &ModelInstance::loopClips);
});

void ModelInstance::awake() {
    if (!model.empty() && built_ != model) build();
}

void ModelInstance::setModel(const std::string& assetPath) {
    model = assetPath;
    build();
}

size_t ModelInstance::triangleCount() const { return data_ ? data_->triangles : 0; }

namespace {
// Track paths run from the player's object down to the model's.
std::string pathFrom(const ClipPlayer& player, Transform& model) {
    std::string prefix;
    for (Transform* t = &model; t && t != &player.transform(); t = t->parent())
        prefix = t->gameObject().name() + (prefix.empty() ? "" : "/" + prefix);
    return prefix;
}
} // namespace

void ModelInstance::build() {
    ClipPlayer* player = animate ? gameObject().getComponentInParent<ClipPlayer>() : nullptr;
    if (player && data_) {
        // The old model's tracks go with its nodes.
        const std::string prefix = pathFrom(*player, transform());
        for (const ModelData::Node& n : data_->nodes)
            if (n.parent < 0) player->removeTracksUnder(prefix.empty() ? n.name : prefix + "/" + n.name);
    }
    for (Ref<GameObject>& n : nodes_)
        if (GameObject* o = n.get(); o && o->transform().parent() == &transform()) {
            // Out of the way at once, so paths find the new nodes; gone at the frame's end.
            o->setActive(false);
            o->transform().setParent(nullptr, false);
            gameObject().scene().destroy(o);
        }
    nodes_.clear();
    data_.reset();
    built_.clear();
    if (model.empty()) return;
    try {
        data_ = ModelData::load(model);
    } catch (const std::exception& e) {
        log::error("{}: {}", gameObject().path(), e.what());
        return;
    }
    built_ = model;
    // A clone of a built object already holds the nodes: adopt them.
    bool cloned = false;
    for (const ModelData::Node& n : data_->nodes)
        if (n.parent < 0)
            for (Transform* c : transform().children())
                if (c->gameObject().name() == n.name) {
                    nodes_.emplace_back(&c->gameObject());
                    cloned = true;
                }
    std::vector<GameObject*> made;
    made.reserve(data_->nodes.size());
    for (const ModelData::Node& n : data_->nodes) {
        if (cloned) break;
        GameObject* parent = n.parent < 0 ? &gameObject() : made[static_cast<size_t>(n.parent)];
        GameObject* o = gameObject().scene().createObject(n.name, parent);
        o->transform().setLocalPosition(n.position);
        o->transform().setLocalRotation(n.rotation);
        o->transform().setLocalScale(n.scale);
        for (const ModelData::Draw& d : n.draws) {
            auto* r = o->addComponent<MeshRenderer>();
            r->setMesh(d.mesh);
            r->setSharedMaterial(d.material);
            r->castShadows = castShadows;
        }
        made.push_back(o);
        if (n.parent < 0) nodes_.emplace_back(o);
    }
    if (!player || data_->clips.empty()) return;
    const std::string prefix = pathFrom(*player, transform());
    for (AnimationClip c : data_->clips) {
        for (ClipTrack& t : c.tracks) t.path = prefix.empty() ? t.path : prefix + "/" + t.path;
        if (std::find(loopClips.begin(), loopClips.end(), c.name) != loopClips.end()) c.wrap = WrapMode::Loop;
        player->mergeClip(std::move(c));
    }
}

} // namespace iw

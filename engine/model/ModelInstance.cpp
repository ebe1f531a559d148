/*
 * Turns a loaded model into child objects with renderers and passes its clips to a ClipPlayer.
 * Loading goes through build, which first takes down what the previous build left, using nodes_,
 * pivots_ and grafted_ as its record, then loads the data, adopts or creates the objects, and
 * merges the clips last. data_ and built_ are filled only by a load that worked, so a failed one
 * leaves the component empty.
 */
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
        .field("loopClips", &ModelInstance::loopClips)
        .field("graft", &ModelInstance::graft);
});

void ModelInstance::awake() {
    // built_ matches model only after a successful load, so a model set before this call is not
    // built twice, while one that failed is tried again.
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
    // Walks up, putting each name in front, and stops short of the player's own object. With the
    // model on "Arm" under "Body" under the player this gives "Body/Arm"; on the player's object
    // itself it gives an empty string, and callers must then leave out the slash.
    for (Transform* t = &model; t && t != &player.transform(); t = t->parent())
        prefix = t->gameObject().name() + (prefix.empty() ? "" : "/" + prefix);
    return prefix;
}
} // namespace

void ModelInstance::build() {
    ClipPlayer* player = animate ? gameObject().getComponentInParent<ClipPlayer>() : nullptr;
    // Has to run before data_ is reset below, because the names of the old roots come from it.
    if (player && data_) {
        // The old model's tracks go with its nodes.
        const std::string prefix = pathFrom(*player, transform());
        for (const ModelData::Node& n : data_->nodes)
            if (n.parent < 0) player->removeTracksUnder(prefix.empty() ? n.name : prefix + "/" + n.name);
    }
    // True for a direct child of this object or of a pivot. The teardown uses it to leave alone
    // nodes that were since moved under another parent, so it must run before pivots_ is cleared.
    auto ownedHere = [&](Transform* parent) {
        if (parent == &transform()) return true;
        return std::any_of(pivots_.begin(), pivots_.end(), [&](const Ref<GameObject>& p) { return p.get() && &p->transform() == parent; });
    };
    for (Ref<GameObject>& n : nodes_)
        if (GameObject* o = n.get(); o && ownedHere(o->transform().parent())) {
            // Out of the way at once, so paths find the new nodes; gone at the frame's end.
            o->setActive(false);
            o->transform().setParent(nullptr, false);
            gameObject().scene().destroy(o);
        }
    // Pivots belong to the scene and stay; just the renderers added to them are removed.
    for (Ref<Component>& c : grafted_)
        if (Component* r = c.get()) gameObject().scene().destroy(r);
    nodes_.clear();
    pivots_.clear();
    grafted_.clear();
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
    auto childNamed = [&](const std::string& name) -> GameObject* {
        for (Transform* c : transform().children())
            if (c->gameObject().name() == name) return &c->gameObject();
        return nullptr;
    };
    // A clone of a built object already holds the nodes: adopt them. A grafted pivot that
    // already carries renderers was cloned too.
    bool cloned = false;
    // Without graft, a child with a root's name is proof enough of a clone. With graft the pivot
    // is there before the first build too, so it must also carry a renderer.
    for (const ModelData::Node& n : data_->nodes)
        if (n.parent < 0)
            if (GameObject* c = childNamed(n.name); c && (!graft || c->getComponent<MeshRenderer>())) {
                cloned = true;
                if (!graft) {
                    nodes_.emplace_back(c);
                    continue;
                }
                // The clone's pivot: its renderers and the nodes below it go with a rebuild.
                pivots_.emplace_back(c);
                for (MeshRenderer* r : c->getComponents<MeshRenderer>()) grafted_.emplace_back(r);
                // Records just the direct children of this root; deeper nodes hang below them and
                // go when they go.
                for (const ModelData::Node& k : data_->nodes)
                    if (k.parent >= 0 && data_->nodes[static_cast<size_t>(k.parent)].name == n.name &&
                        data_->nodes[static_cast<size_t>(k.parent)].parent < 0)
                        if (Transform* t = c->transform().find(k.name)) nodes_.emplace_back(&t->gameObject());
            }
    // Runs parallel to data_->nodes, so a node's parent index finds its object here. Pivots are
    // pushed too, to keep the indices in step, and parents must come before their children.
    std::vector<GameObject*> made;
    made.reserve(data_->nodes.size());
    auto addDraws = [&](GameObject* o, const ModelData::Node& n, bool pivot) {
        for (const ModelData::Draw& d : n.draws) {
            auto* r = o->addComponent<MeshRenderer>();
            r->setMesh(d.mesh);
            r->setSharedMaterial(d.material);
            r->castShadows = castShadows;
            if (pivot) grafted_.emplace_back(r);
        }
    };
    for (const ModelData::Node& n : data_->nodes) {
        // One adopted root is enough to skip creation for the whole model; the clips are still
        // merged below.
        if (cloned) break;
        GameObject* parent = n.parent < 0 ? &gameObject() : made[static_cast<size_t>(n.parent)];
        if (GameObject* pivot = n.parent < 0 && graft ? childNamed(n.name) : nullptr) {
            addDraws(pivot, n, true);
            pivots_.emplace_back(pivot);
            made.push_back(pivot);
            continue;
        }
        GameObject* o = gameObject().scene().createObject(n.name, parent);
        o->transform().setLocalPosition(n.position);
        o->transform().setLocalRotation(n.rotation);
        o->transform().setLocalScale(n.scale);
        addDraws(o, n, false);
        made.push_back(o);
        // Pivots are recorded before their children are reached, so this also catches nodes made
        // directly under a pivot. Deeper nodes are left out, as they go with their parent.
        if (ownedHere(&parent->transform())) nodes_.emplace_back(o);
    }
    if (!player || data_->clips.empty()) return;
    const std::string prefix = pathFrom(*player, transform());
    // Each clip is copied because data_ is shared and the paths are changed for this instance.
    // With prefix "Body/Arm", a track "Rig/Root" becomes "Body/Arm/Rig/Root".
    for (AnimationClip c : data_->clips) {
        for (ClipTrack& t : c.tracks) t.path = prefix.empty() ? t.path : prefix + "/" + t.path;
        if (std::find(loopClips.begin(), loopClips.end(), c.name) != loopClips.end()) c.wrap = WrapMode::Loop;
        player->mergeClip(std::move(c));
    }
}

} // namespace iw

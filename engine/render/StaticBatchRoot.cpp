/*
 * Groups the enabled mesh renderers below one object by look and replaces every group of two or
 * more with one merged mesh on a new child object. keyOf decides which renderers may share a draw,
 * and combine gathers all groups before it builds the batches. The source renderers are then
 * disabled, so a repeated combine leaves them alone.
 */
#include "engine/render/StaticBatchRoot.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"

#include <array>
#include <map>
#include <tuple>

namespace iw {

static const auto reg = registerComponent<StaticBatchRoot>("StaticBatchRoot", [](TypeBuilder<StaticBatchRoot>& t) {
    t.op("combine", &StaticBatchRoot::combine);
});

namespace {
using LookKey = std::tuple<const Material*, std::array<float, 8>, const Texture*, std::array<float, 5>, std::array<bool, 3>>;

LookKey keyOf(MeshRenderer& r, const Material& m) {
    // Renderers on one shared material stay on it (its texture may be swapped later).
    if (r.sharedMaterial) return {r.sharedMaterial.get(), {}, nullptr, {}, {}};
    // The leading null keeps a renderer with its own material apart from those on a shared one;
    // such renderers group by equal values instead of by material identity.
    return {nullptr,
            {m.color.r, m.color.g, m.color.b, m.color.a, m.emission.r, m.emission.g, m.emission.b, 0},
            m.mainTexture.get(),
            {m.tiling.x, m.tiling.y, m.offset.x, m.offset.y, m.worldUvScale},
            {m.transparent, m.unlit, r.castShadows}};
}
} // namespace

int StaticBatchRoot::combine() {
    struct Group {
        MeshRenderer* first = nullptr;
        std::vector<meshes::Part> parts;
        std::vector<MeshRenderer*> members;
    };
    std::map<LookKey, Group> groups;
    // Parts are baked into this object's local space, which is why the holder below sits at local
    // zero as its child.
    glm::mat4 toRoot = transform().worldToLocalMatrix();
    for (MeshRenderer* r : gameObject().getComponentsInChildren<MeshRenderer>()) {
        if (!r->enabled() || r->mesh == "batch") continue;
        const Material& m = r->effectiveMaterial();
        Group& g = groups[keyOf(*r, m)];
        if (!g.first) g.first = r;
        g.parts.push_back({r->sharedMesh(), toRoot * r->meshToWorld()});
        g.members.push_back(r);
    }
    int merged = 0;
    for (auto& [key, g] : groups) {
        // With looks A, A, A and B this makes one batch, returns 3 and leaves B's renderer drawing
        // as before.
        if (g.members.size() < 2) continue;
        GameObject* holder = gameObject().scene().createObject("StaticBatch", &gameObject());
        holder->transform().setLocalPosition(glm::vec3(0.0f));
        auto* batch = holder->addComponent<MeshRenderer>();
        batch->setMesh(meshes::merge(g.parts));
        // This tag is what the gathering loop skips, so a batch is not merged again.
        batch->mesh = "batch";
        batch->castShadows = g.first->castShadows;
        if (g.first->sharedMaterial)
            batch->setSharedMaterial(g.first->sharedMaterial);
        else
            batch->material() = g.first->effectiveMaterial();
        for (MeshRenderer* r : g.members) r->setEnabled(false);
        merged += static_cast<int>(g.members.size());
        ++batches_;
    }
    return merged;
}

} // namespace iw

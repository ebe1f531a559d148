#include "game/city/CityPropFade.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Frustum.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>

namespace iw::game {

static const auto reg = registerComponent<CityPropFade>("CityPropFade", [](TypeBuilder<CityPropFade>&) {});

void CityPropFade::setBatches(const std::vector<MeshRenderer*>& batches, std::shared_ptr<const CityProps> props) {
    putAllBack();
    batches_.clear();
    meshes_.clear();
    colliders_.clear();
    for (MeshRenderer* r : batches) {
        batches_.emplace_back(r);
        meshes_.push_back(r->sharedMesh());
    }
    props_ = std::move(props);
}

void CityPropFade::addCollider(const Collider& c, int prop) {
    if (prop >= 0) colliders_[&c] = prop;
}

int CityPropFade::propOf(const Collider& c) const {
    auto it = colliders_.find(&c);
    return it == colliders_.end() ? -1 : it->second;
}

void CityPropFade::propsIn(const Frustum& view, std::vector<int>& out) const {
    if (!props_) return;
    for (size_t i = 0; i < props_->size(); ++i)
        if (view.intersects((*props_)[i].bounds)) out.push_back(static_cast<int>(i));
}

void CityPropFade::cutOut(int prop, Faded& f) {
    for (const CityPropPiece& piece : (*props_)[static_cast<size_t>(prop)].pieces) {
        if (piece.batch < 0 || static_cast<size_t>(piece.batch) >= meshes_.size()) continue;
        Mesh& batch = *meshes_[static_cast<size_t>(piece.batch)];
        if (piece.first + piece.count > batch.indices.size()) continue;
        auto from = batch.indices.begin() + piece.first, to = from + piece.count;
        f.saved.emplace_back(from, to);
        MeshRenderer* look = batches_[static_cast<size_t>(piece.batch)].get();
        if (look) {
            // Faces share no vertices, so the copy takes the run's corners in order.
            auto copy = std::make_shared<Mesh>();
            for (auto i = from; i != to; ++i) {
                copy->indices.push_back(static_cast<uint32_t>(copy->vertices.size()));
                copy->vertices.push_back(batch.vertices[*i]);
            }
            copy->recalculateBounds();
            GameObject* o = gameObject().scene().createObject("Faded prop", &look->gameObject());
            auto* r = o->addComponent<MeshRenderer>();
            r->setMesh(std::move(copy));
            r->texture = look->texture;
            r->color = look->color;
            r->emission = look->emission;
            r->unlit = look->unlit;
            r->transparent = true;
            r->castShadows = false;
            f.copies.emplace_back(o);
            f.looks.push_back(r);
        }
        // Folded onto one corner: nothing left to draw, and the batch keeps its one call.
        std::fill(from, to, *from);
        batch.markDirty();
    }
}

void CityPropFade::putBack(int prop, Faded& f) {
    size_t k = 0;
    for (const CityPropPiece& piece : (*props_)[static_cast<size_t>(prop)].pieces) {
        if (k >= f.saved.size()) break;
        if (piece.batch < 0 || static_cast<size_t>(piece.batch) >= meshes_.size()) continue;
        Mesh& batch = *meshes_[static_cast<size_t>(piece.batch)];
        if (piece.first + piece.count > batch.indices.size()) continue;
        std::copy(f.saved[k].begin(), f.saved[k].end(), batch.indices.begin() + piece.first);
        batch.markDirty();
        ++k;
    }
    for (Ref<GameObject>& o : f.copies)
        if (GameObject* g = o.get(); g && !g->pendingDestroy()) g->scene().destroy(g);
}

void CityPropFade::setPropAlpha(int prop, float alpha) {
    if (!props_ || prop < 0 || static_cast<size_t>(prop) >= props_->size()) return;
    auto it = faded_.find(prop);
    if (alpha >= 1.0f) {
        if (it != faded_.end()) {
            putBack(prop, it->second);
            faded_.erase(it);
        }
        return;
    }
    if (it == faded_.end()) {
        it = faded_.emplace(prop, Faded{}).first;
        cutOut(prop, it->second);
    }
    Faded& f = it->second;
    for (size_t i = 0; i < f.copies.size(); ++i)
        if (f.copies[i]) f.looks[i]->material().color.a = std::clamp(alpha, 0.0f, 1.0f);
}

void CityPropFade::putAllBack() {
    for (auto& [prop, f] : faded_) putBack(prop, f);
    faded_.clear();
}

void CityPropFade::onDisable() { putAllBack(); }
void CityPropFade::onDestroy() { putAllBack(); }

} // namespace iw::game

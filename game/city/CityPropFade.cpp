/*
 * Fades single props that are merged into shared batch meshes, and finds the props in a view.
 * setBatches comes first: it sets the meshes, the props and a tree of boxes over them, and empties
 * the table that addCollider then fills. propsIn searches the tree and propOf the table, both
 * giving prop numbers that setPropAlpha takes. A first alpha below 1 runs cutOut, which saves
 * index runs in faded_; putBack writes them back, so props_ and meshes_ must not change while
 * faded_ holds a prop.
 */
#include "game/city/CityPropFade.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Frustum.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <array>

namespace iw::game {

static const auto reg = registerComponent<CityPropFade>("CityPropFade", [](TypeBuilder<CityPropFade>&) {});

// Restoring comes before the lists are replaced, because putBack finds its index runs through the
// old props_ and meshes_. batches_ and meshes_ are filled in step, so a piece's batch number
// indexes both. Colliders have to be added again after this call.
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
    tree_ = treeFor(props_);
}

namespace {

constexpr uint32_t kPropsPerLeaf = 4;
// Node boxes are grown a little so that rounding never lets a node fail a plane its prop passes.
constexpr float kNodeSlack = 0.01f;

} // namespace

// Writes the node for `count` entries of `order` from `first`, then its subtrees depth first, so a
// left child lands right after its parent and needs no stored index. Ten props split into 5 and 5,
// and each 5 into leaves of 2 and 3.
void CityPropFade::buildNodes(const CityProps& props, Tree& tree, uint32_t first, uint32_t count) {
    std::vector<int>& order = tree.order;
    std::vector<Tree::Node>& nodes = tree.nodes;
    // Kept as an index, since the recursive calls grow `nodes` and may move its storage, leaving a
    // reference dangling.
    const size_t at = nodes.size();
    nodes.emplace_back();
    Bounds box, centres;
    for (uint32_t i = first; i < first + count; ++i) {
        const Bounds& b = props[static_cast<size_t>(order[i])].bounds;
        box.add(b.min);
        box.add(b.max);
        centres.add(b.center());
    }
    box.min -= glm::vec3(kNodeSlack);
    box.max += glm::vec3(kNodeSlack);
    nodes[at].box = box;
    if (count <= kPropsPerLeaf) {
        nodes[at].first = first;
        nodes[at].count = count;
        return;
    }
    // Halved along the longest spread of the centres, so the tree stays balanced.
    const glm::vec3 spread = centres.max - centres.min;
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : spread.y >= spread.z ? 1 : 2;
    const uint32_t half = count / 2;
    std::nth_element(order.begin() + first, order.begin() + first + half, order.begin() + first + count, [&](int a, int b) {
        return props[static_cast<size_t>(a)].bounds.center()[axis] < props[static_cast<size_t>(b)].bounds.center()[axis];
    });
    buildNodes(props, tree, first, half);
    // Read after the left subtree is written and before the right one starts, when the size is
    // exactly the right child's index.
    const uint32_t right = static_cast<uint32_t>(nodes.size());
    buildNodes(props, tree, first + half, count - half);
    nodes[at].right = right;
}

// Built once per set of props: a restart with the same city reuses it.
std::shared_ptr<const CityPropFade::Tree> CityPropFade::treeFor(const std::shared_ptr<const CityProps>& props) {
    // Only the latest tree is cached. The weak pointer doesn't keep its props alive, and once they
    // are gone lock() gives null, so a new set at the same address can't be mistaken for them.
    static std::weak_ptr<const CityProps> builtFor;
    static std::shared_ptr<const Tree> built;
    if (!props) return nullptr;
    if (built && builtFor.lock() == props) return built;
    auto tree = std::make_shared<Tree>();
    for (size_t i = 0; i < props->size(); ++i)
        if (!(*props)[i].bounds.empty()) tree->order.push_back(static_cast<int>(i));
    if (!tree->order.empty()) buildNodes(*props, *tree, 0, static_cast<uint32_t>(tree->order.size()));
    builtFor = props;
    built = tree;
    return built;
}

void CityPropFade::addCollider(const Collider& c, int prop) {
    if (prop >= 0) colliders_[&c] = prop;
}

int CityPropFade::propOf(const Collider& c) const {
    auto it = colliders_.find(&c);
    return it == colliders_.end() ? -1 : it->second;
}

// A box wholly outside a plane of the view has all it holds outside that plane too, so a node
// that fails the test is skipped with everything below it: the same props as testing each.
void CityPropFade::propsIn(const Frustum& view, std::vector<int>& out) const {
    if (!props_ || !tree_ || tree_->nodes.empty()) return;
    const size_t from = out.size();
    // An inner node takes one entry off and puts two on, so the stack holds at most one more than
    // the tree's depth. Halving brings a 32-bit count down to a leaf in about 30 levels.
    std::array<uint32_t, 64> stack;
    size_t top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const uint32_t n = stack[--top];
        const Tree::Node& node = tree_->nodes[n];
        if (!view.intersects(node.box)) continue;
        if (node.count > 0) {
            for (uint32_t i = node.first; i < node.first + node.count; ++i) {
                const int prop = tree_->order[i];
                if (view.intersects((*props_)[static_cast<size_t>(prop)].bounds)) out.push_back(prop);
            }
            continue;
        }
        stack[top++] = node.right;
        stack[top++] = n + 1;
    }
    // The tree yields props in leaf order; sorting from `from` gives ascending numbers and leaves
    // the caller's earlier entries alone.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
}

void CityPropFade::cutOut(int prop, Faded& f) {
    for (const CityPropPiece& piece : (*props_)[static_cast<size_t>(prop)].pieces) {
        if (piece.batch < 0 || static_cast<size_t>(piece.batch) >= meshes_.size()) continue;
        Mesh& batch = *meshes_[static_cast<size_t>(piece.batch)];
        if (piece.first + piece.count > batch.indices.size()) continue;
        auto from = batch.indices.begin() + piece.first, to = from + piece.count;
        // Saved before the fill below overwrites the run. Only pieces that pass both checks get an
        // entry, and putBack repeats the checks to match entries to pieces.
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
            // The street keeps the prop's shadow while the camera sees through it.
            r->castShadows = look->castShadows;
            r->shadowWhenSeeThrough = true;
            f.copies.emplace_back(o);
            f.looks.push_back(r);
        }
        // Folded onto one corner: nothing left to draw, and the batch keeps its one call.
        std::fill(from, to, *from);
        batch.markDirty();
    }
}

// `k` advances only for pieces that pass the checks, so saved[k] belongs to the current piece.
// Callers drop the entry from faded_ afterwards.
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

// Alpha 0.4 on an unfaded prop cuts it out and sets its copies to 0.4, 0.2 next only changes their
// alpha, and 1 restores the triangles and forgets the prop. A number out of range is ignored.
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
    // `copies` and `looks` run in parallel; the Ref is tested first because the raw renderer
    // pointer is valid only while its object lives.
    for (size_t i = 0; i < f.copies.size(); ++i)
        if (f.copies[i]) f.looks[i]->material().color.a = std::clamp(alpha, 0.0f, 1.0f);
}

void CityPropFade::putAllBack() {
    for (auto& [prop, f] : faded_) putBack(prop, f);
    faded_.clear();
}

// Whichever of these runs second finds faded_ empty and does nothing.
void CityPropFade::onDisable() { putAllBack(); }
void CityPropFade::onDestroy() { putAllBack(); }

} // namespace iw::game

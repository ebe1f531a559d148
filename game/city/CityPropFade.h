#pragma once
#include "engine/core/Component.h"
#include "game/city/CityMeshes.h"
#include "kits/camera/OccluderFade.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace iw {
class Mesh;
}

namespace iw::game {

// Lets a camera see through the street furniture merged into the city's batches. On the
// object holding the "Props" colliders: a collider names its prop; a prop asked to fade is cut
// out of its batches (its triangles folded to nothing, so the batch stays one draw) and drawn
// as a see-through copy of its own (which keeps its shadow), until it is asked back to 1. Whatever is faded is put back
// when this goes, since the batches outlive the scene (a restart reuses them).
class CityPropFade : public Component, public kits::MergedProps {
public:
    void setBatches(const std::vector<MeshRenderer*>& batches, std::shared_ptr<const CityProps> props);
    void addCollider(const Collider& c, int prop);

    int propOf(const Collider& c) const override;
    void propsIn(const Frustum& view, std::vector<int>& out) const override;
    void setPropAlpha(int prop, float alpha) override;
    size_t fadedCount() const { return faded_.size(); }
    const CityProps* props() const { return props_.get(); }
    // Whether a prop's triangles are cut out of the batches now.
    bool isCutOut(int prop) const { return faded_.count(prop) != 0; }

protected:
    void onDisable() override;
    void onDestroy() override;

private:
    struct Faded {
        std::vector<Ref<GameObject>> copies;
        std::vector<MeshRenderer*> looks; // the copies' renderers, while the copies live
        std::vector<std::vector<uint32_t>> saved; // each piece's indices as batched
    };
    void cutOut(int prop, Faded& f);
    void putBack(int prop, Faded& f);
    void putAllBack();

    // A tree of boxes over the props, for the view tests.
    struct Tree {
        struct Node {
            Bounds box;           // holds every prop box below it
            uint32_t first = 0;   // into `order`, for a leaf
            uint32_t count = 0;   // props of a leaf; 0 for an inner node, whose left child follows it
            uint32_t right = 0;   // an inner node's right child
        };
        std::vector<Node> nodes;
        std::vector<int> order; // prop numbers, leaf by leaf
    };
    static void buildNodes(const CityProps& props, Tree& tree, uint32_t first, uint32_t count);
    static std::shared_ptr<const Tree> treeFor(const std::shared_ptr<const CityProps>& props);

    std::vector<Ref<MeshRenderer>> batches_;
    std::vector<std::shared_ptr<Mesh>> meshes_; // held here so a restore never outlives them
    std::shared_ptr<const CityProps> props_;
    std::shared_ptr<const Tree> tree_;
    std::unordered_map<const Collider*, int> colliders_;
    std::map<int, Faded> faded_;
};

} // namespace iw::game

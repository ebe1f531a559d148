#pragma once
#include "engine/core/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace iw {

struct ModelData;

// Builds a model file's node tree below its object (one child object per node, a
// MeshRenderer per primitive) and hands the model's animations to the nearest ClipPlayer on
// this object or above it, with track paths from that player. A clip the player already has
// under the same name takes the model's tracks (its length, wrap and events stay), so a clip
// file can time events and animate extra objects alongside a model's animation.
class ModelInstance : public Component {
public:
    std::string model;                  // asset path of a .glb
    bool castShadows = true;
    bool animate = true;                // hand the clips to the ClipPlayer
    std::vector<std::string> loopClips; // model clips that loop when the player has no such clip
    // Root nodes named like a child this object already has go into that child (a pivot the
    // scene owns, refers to and animates): it keeps its own placement and gains the node's
    // meshes and children.
    bool graft = false;

    // Replaces what is built (the chosen robot, a wreck); an empty path removes it.
    void setModel(const std::string& assetPath);
    const std::string& built() const { return built_; }
    const std::shared_ptr<const ModelData>& data() const { return data_; }
    size_t triangleCount() const;

protected:
    void awake() override;

private:
    void build();
    std::vector<Ref<GameObject>> nodes_;    // made here, gone on a rebuild
    std::vector<Ref<GameObject>> pivots_;   // grafted into
    std::vector<Ref<Component>> grafted_;   // renderers put on the pivots
    std::shared_ptr<const ModelData> data_;
    std::string built_;
};

} // namespace iw

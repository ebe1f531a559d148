#pragma once
#include "engine/anim/AnimationClip.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace iw {

struct ModelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A model read from a binary glTF 2.0 file (.glb): its node tree with meshes and materials,
// and its animations as clips. Everything is turned into the engine's left-handed frame
// (X mirrored), so a model made facing +Z in glTF faces +Z here too.
struct ModelData {
    struct Draw {
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> material;
    };
    struct Node {
        std::string name;
        std::string path; // from the model's root, "Rig/Root/Pelvis"
        int parent = -1;  // parents come before their children
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        std::vector<Draw> draws; // one per primitive
    };
    std::vector<Node> nodes;
    std::vector<AnimationClip> clips; // track paths are node paths
    size_t triangles = 0;
    size_t draws = 0;

    // Throws ModelError naming `name` and what is wrong; never reads outside the buffer.
    static ModelData parseGlb(std::string_view bytes, const std::string& name);
    // The model under the assets folder, read once and shared.
    static std::shared_ptr<const ModelData> load(const std::string& assetPath);
};

} // namespace iw

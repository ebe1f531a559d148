#pragma once
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace iw {

// Draws a mesh with a material. Its `enabled` switch hides it without touching the object
// (a zone's marker, a vanished person), while deactivating the object hides it and its children.
//
// The mesh comes from the shape fields: `mesh` names a built-in shape ("box", "sphere", ...)
// or "extrude" (a prism of `outline` and `height`); `size` scales it. The look comes from
// `material` when set (a shared material by name, like the robot's body), else from the
// colour fields, which stay live until code asks for material() — from then on that private
// material is what code edits.
class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    glm::vec3 size{1.0f};
    int segments = 0; // round shapes: facets around; 0 picks the default
    std::vector<glm::vec2> outline;
    float height = 1.0f;

    std::shared_ptr<Material> sharedMaterial;
    Color color = Color::white();
    std::shared_ptr<Texture> texture;
    glm::vec2 tiling{1.0f};
    float worldUvScale = 0.0f;
    Color emission = Color::black();
    bool transparent = false;
    bool unlit = false;
    bool castShadows = true;
    // Keeps its shadow while see-through: set by code on a solid thing faded out of the
    // camera's way (a see-through look is otherwise glass or water, which casts none).
    bool shadowWhenSeeThrough = false;

    // The mesh drawn (built from the shape fields on first use).
    const std::shared_ptr<Mesh>& sharedMesh();
    void setMesh(std::shared_ptr<Mesh> m);
    // Rebuild from the shape fields after changing them.
    void rebuildMesh() { mesh_.reset(); }

    // This renderer's own material; code edits to it stick (see above).
    Material& material();
    void setSharedMaterial(std::shared_ptr<Material> m) { sharedMaterial = std::move(m); }
    // What the renderer draws with this frame.
    const Material& effectiveMaterial();
    // Whether the sun's shadow pass draws it, drawn with `m` (its effective material).
    bool castsShadowWith(const Material& m) const { return castShadows && (shadowWhenSeeThrough || !m.transparent); }
    bool castsShadow() { return castsShadowWith(effectiveMaterial()); }

    // World matrix of the mesh (the transform times `size`) and its world bounds.
    glm::mat4 meshToWorld() const;
    Bounds worldBounds();

    static const std::vector<MeshRenderer*>& live();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    std::shared_ptr<Mesh> mesh_;
    std::unique_ptr<Material> own_;
    bool codeOwnsMaterial_ = false;
};

} // namespace iw

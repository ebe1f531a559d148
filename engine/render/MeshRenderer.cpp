/*
 * Settles what a renderer draws. sharedMesh() builds the mesh on first use and caches it, and
 * worldBounds() goes through it, so asking for bounds can trigger the build. effectiveMaterial()
 * picks between a shared material and a private one, and material() hands the private one over to
 * code for good. Enabled renderers are listed in Live<MeshRenderer>, which live() exposes.
 */
#include "engine/render/MeshRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Live.h"

#include <glm/gtc/matrix_transform.hpp>

namespace iw {

static const auto reg = registerComponent<MeshRenderer>("MeshRenderer", [](TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh)
        .field("size", &MeshRenderer::size)
        .field("segments", &MeshRenderer::segments)
        .field("outline", &MeshRenderer::outline)
        .field("height", &MeshRenderer::height)
        .field("material", &MeshRenderer::sharedMaterial)
        .field("color", &MeshRenderer::color)
        .field("texture", &MeshRenderer::texture)
        .field("tiling", &MeshRenderer::tiling)
        .field("worldUvScale", &MeshRenderer::worldUvScale)
        .field("emission", &MeshRenderer::emission)
        .field("transparent", &MeshRenderer::transparent)
        .field("unlit", &MeshRenderer::unlit)
        .field("castShadows", &MeshRenderer::castShadows);
});

void MeshRenderer::onEnable() { Live<MeshRenderer>::add(this); }
void MeshRenderer::onDisable() { Live<MeshRenderer>::remove(this); }
const std::vector<MeshRenderer*>& MeshRenderer::live() { return Live<MeshRenderer>::all(); }

const std::shared_ptr<Mesh>& MeshRenderer::sharedMesh() {
    if (!mesh_) {
        if (mesh == "extrude") {
            try {
                mesh_ = meshes::extrude(outline, height);
            } catch (const std::exception& e) {
                log::error("{}: {}", gameObject().path(), e.what());
            }
        } else {
            mesh_ = meshes::shape(mesh, segments);
            if (!mesh_) log::error("{}: unknown mesh shape '{}'", gameObject().path(), mesh);
        }
        // The fallback is cached like any other mesh, so a bad shape logs its error once, not on
        // every call, until rebuildMesh() drops it.
        if (!mesh_) mesh_ = meshes::shape("box");
    }
    return mesh_;
}

void MeshRenderer::setMesh(std::shared_ptr<Mesh> m) {
    mesh_ = std::move(m);
    mesh = "custom";
}

Material& MeshRenderer::material() {
    if (!codeOwnsMaterial_) {
        if (sharedMaterial) {
            // Code edits a copy, so other renderers holding the shared material keep their look.
            // The shared pointer is then dropped, because effectiveMaterial() would otherwise keep
            // preferring it.
            own_ = std::make_unique<Material>(*sharedMaterial);
            own_->name.clear();
            sharedMaterial.reset();
        } else {
            // Called for its side effect: it creates own_ and fills it from the colour fields one
            // last time before the flag below ends that copying.
            effectiveMaterial();
        }
        codeOwnsMaterial_ = true;
    }
    return *own_;
}

const Material& MeshRenderer::effectiveMaterial() {
    if (sharedMaterial) return *sharedMaterial;
    if (!own_) own_ = std::make_unique<Material>();
    if (!codeOwnsMaterial_) {
        Material& m = *own_;
        m.color = color;
        m.mainTexture = texture;
        m.tiling = tiling;
        m.worldUvScale = worldUvScale;
        m.emission = emission;
        m.transparent = transparent;
        m.unlit = unlit;
    }
    return *own_;
}

glm::mat4 MeshRenderer::meshToWorld() const { return glm::scale(transform().localToWorldMatrix(), size); }

Bounds MeshRenderer::worldBounds() { return sharedMesh()->bounds().transformed(meshToWorld()); }

} // namespace iw

#pragma once
#include "engine/core/Color.h"
#include "engine/render/Texture.h"

#include <memory>
#include <string>

namespace iw {

// How a surface looks. Renderers that share a Material change together, which is how the
// chosen robot's body texture reaches every part of the body at once.
struct Material {
    std::string name;
    Color color = Color::white();
    std::shared_ptr<Texture> mainTexture; // none: plain colour
    glm::vec2 tiling{1.0f};                // repeats of the texture across the mesh UVs
    glm::vec2 offset{0.0f};
    // Metres per texture repeat, projected from world space along the face's main axis:
    // buildings and roads of any size share one mesh and still get even windows and lines.
    // 0 uses the mesh UVs.
    float worldUvScale = 0.0f;
    Color emission = Color::black(); // added light, not darkened by shadow or dusk
    bool transparent = false;         // blends by color.a and draws after opaque objects
    bool unlit = false;

    void setMainTexture(std::shared_ptr<Texture> t) { mainTexture = std::move(t); }

    // The shared material of that name, made (white) on first use.
    static std::shared_ptr<Material> shared(const std::string& name);
};

// Material fields in scene data are names of shared materials.
template <>
struct FieldTraits<std::shared_ptr<Material>> {
    static constexpr const char* name = "material";
    static void read(std::shared_ptr<Material>& v, const json& j, FieldContext*);
    static json write(const std::shared_ptr<Material>& v);
};

} // namespace iw

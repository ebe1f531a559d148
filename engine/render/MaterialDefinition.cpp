/*
 * Copies the component's fields onto the shared material of that name. The material object is
 * changed in place, so renderers that already hold it follow, whether they or the definition
 * loaded first.
 */
#include "engine/render/MaterialDefinition.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace iw {

static const auto reg = registerComponent<MaterialDefinition>("MaterialDefinition", [](TypeBuilder<MaterialDefinition>& t) {
    t.field("materialName", &MaterialDefinition::materialName)
        .field("color", &MaterialDefinition::color)
        .field("texture", &MaterialDefinition::texture)
        .field("tiling", &MaterialDefinition::tiling)
        .field("worldUvScale", &MaterialDefinition::worldUvScale)
        .field("emission", &MaterialDefinition::emission)
        .field("transparent", &MaterialDefinition::transparent)
        .field("unlit", &MaterialDefinition::unlit)
        .op("apply", &MaterialDefinition::apply);
});

void MaterialDefinition::apply() {
    if (materialName.empty()) {
        log::error("{}: a material definition needs a materialName", gameObject().path());
        return;
    }
    Material& m = *Material::shared(materialName);
    m.color = color;
    // Written even when no texture is set, so calling apply() again undoes a texture swapped in by
    // code. The material's offset is left alone.
    m.mainTexture = texture;
    m.tiling = tiling;
    m.worldUvScale = worldUvScale;
    m.emission = emission;
    m.transparent = transparent;
    m.unlit = unlit;
}

} // namespace iw

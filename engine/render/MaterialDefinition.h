#pragma once
#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace iw {

// Describes a shared material in scene data: renderers that name it ("material": "RobotBody")
// draw with what this sets, and code may still swap its texture later.
class MaterialDefinition : public Component {
public:
    std::string materialName;
    Color color = Color::white();
    std::shared_ptr<Texture> texture;
    glm::vec2 tiling{1.0f};
    float worldUvScale = 0.0f;
    Color emission = Color::black();
    bool transparent = false;
    bool unlit = false;

    // Writes the fields into the shared material (at awake; again when called).
    void apply();

protected:
    void awake() override {
        if (!materialName.empty()) apply();
    }
};

} // namespace iw

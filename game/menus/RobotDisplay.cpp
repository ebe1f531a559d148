#include "game/menus/RobotDisplay.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace iw::game {

static const auto reg = registerComponent<RobotDisplay>("RobotDisplay", [](TypeBuilder<RobotDisplay>& t) {
    t.field("bodyMaterial", &RobotDisplay::bodyMaterial)
        .field("trimMaterial", &RobotDisplay::trimMaterial)
        .field("bodyColor", &RobotDisplay::bodyColor)
        .field("trimColor", &RobotDisplay::trimColor)
        .field("texture", &RobotDisplay::texture)
        .field("caption", &RobotDisplay::caption);
});

void RobotDisplay::awake() {
    std::shared_ptr<Material> body, trim;
    auto privateCopy = [this](const Material& shared, Color color) {
        auto m = std::make_shared<Material>(shared);
        m->name = shared.name + "@" + gameObject().path();
        m->color = color;
        if (texture) m->mainTexture = texture;
        return m;
    };
    for (MeshRenderer* r : gameObject().getComponentsInChildren<MeshRenderer>(true)) {
        const std::shared_ptr<Material>& shared = r->sharedMaterial;
        if (!shared) continue;
        if (shared->name == bodyMaterial) {
            if (!body) body = privateCopy(*shared, bodyColor);
            r->setSharedMaterial(body);
        } else if (shared->name == trimMaterial) {
            if (!trim) trim = privateCopy(*shared, trimColor);
            r->setSharedMaterial(trim);
        }
    }
}

void RobotDisplay::onEnable() {
    if (GameObject* c = caption.get()) c->setActive(true);
}

void RobotDisplay::onDisable() {
    if (GameObject* c = caption.get()) c->setActive(false);
}

} // namespace iw::game

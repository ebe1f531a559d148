/*
 * Switches the caption on and off together with the component's own enabled state, and does
 * nothing if no caption is set.
 */
#include "game/menus/RobotDisplay.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<RobotDisplay>("RobotDisplay", [](TypeBuilder<RobotDisplay>& t) {
    t.field("caption", &RobotDisplay::caption);
});

void RobotDisplay::onEnable() {
    if (GameObject* c = caption.get()) c->setActive(true);
}

void RobotDisplay::onDisable() {
    if (GameObject* c = caption.get()) c->setActive(false);
}

} // namespace iw::game

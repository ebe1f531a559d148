/*
 * Asks for the screen to stay awake while the component is enabled and withdraws the request when
 * it is disabled.
 */
#include "game/ui/KeepScreenAwake.h"

#include "engine/core/ScreenAwake.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<KeepScreenAwake>("KeepScreenAwake", [](TypeBuilder<KeepScreenAwake>&) {});

void KeepScreenAwake::onEnable() { ScreenAwake::request(true); }
void KeepScreenAwake::onDisable() { ScreenAwake::request(false); }

} // namespace iw::game
